# Lets groff break Japanese text as Japanese text breaks (run with LC_ALL=C, so
# that it works on the UTF-8 bytes; docs/ja/joins.awk runs after it). groff breaks
# lines only at spaces, so a zero-width break point (\:) follows every character of
# three UTF-8 bytes (kana, kanji, full-width signs), except before closing signs,
# the long-vowel mark and small kana, and after opening brackets.
/^\.\\"/b
/^'\\"/b
s/\([\xe0-\xef][\x80-\xbf][\x80-\xbf]\)/\1\\:/g
s/\\:\(、\|。\|，\|．\|）\|」\|』\|】\|！\|？\|・\|ー\|ぁ\|ぃ\|ぅ\|ぇ\|ぉ\|っ\|ゃ\|ゅ\|ょ\|ァ\|ィ\|ゥ\|ェ\|ォ\|ッ\|ャ\|ュ\|ョ\|～\|：\)/\1/g
s/\(「\|『\|（\|【\)\\:/\1/g
s/\\:$//
