// kvmerge's own texts, as they appear on screen (CP932 once compiled). A text
// with a value in it is split around the value, so no CP932 text is ever used
// as a format string.
#pragma once

#include <string_view>

#include "common/version.h"

namespace kalvio::merge_texts {

inline constexpr std::string_view banner = "ぽこのカルビオ データ追加ユーティリティ Version " KVMERGE_VERSION "\n";
inline constexpr std::string_view version_line = "kvmerge " KVMERGE_VERSION "\n";
inline constexpr std::string_view credit = "Linux 版: Kalvio プロジェクト\n";

// The usage screen: these lines, the default data path between the two parts of
// line 3, then usage_tail.
inline constexpr std::string_view usage_head[] = {
    "\n使い方: KvMerge [option] [データファイル] <追加ファイル>\n\n",
    "  用途: ぽこのカルビオ用データの追加を行います。\n",
};
inline constexpr std::string_view usage_default_before = "        [データファイル]   (省略時:";
inline constexpr std::string_view usage_default_after = ")\n";
inline constexpr std::string_view usage_tail[] = {
    "option: -? -h 簡単な説明を表示します\n",
    "        -f<データファイル> (追加ファイルを指定しない時)\n",
    "        -o<出力ファイル>   (省略時:データファイルを上書き)\n",
    "        -s すべてのデータをソートする (省略時:追加・変更するラベルのみソート)\n",
    "        -d 2つのファイルの差分を出力します (必須:-o)\n",
    "\n注意: テンポラリファイルを環境変数 TEMP、TMP または TMPDIR のディレクトリに作成します。\n",
    "      テンポラリファイルのサイズは元のファイルの何倍にもなりますので注意。\n",
    "      また、最初のラベル以降のコメント・空行は削除されます。\n",
};

inline constexpr std::string_view difference_needs = "データファイルを2つ、さらに -o<出力ファイル> を指定して下さい\n";
inline constexpr std::string_view write_failure = "データが書き込めません";
inline constexpr std::string_view read_failure = "データが読み込めません";
// "標準出力に書き込めません（理由）\n": the run's messages did not reach their reader.
inline constexpr std::string_view report_failure = "標準出力に書き込めません";
// "知らないオプションです:%s\n" with the argument as typed; the usage screen follows.
inline constexpr std::string_view unknown_option = "知らないオプションです:";

// "%sファイルが開けません:%s\n": kind word, then the name.
inline constexpr std::string_view open_failure = "ファイルが開けません:";
inline constexpr std::string_view kind_data = "データ";
inline constexpr std::string_view kind_addition = "追加";
inline constexpr std::string_view kind_temporary = "テンポラリ";
inline constexpr std::string_view kind_output = "出力";

// Why a failure happened, between the message and its line end.
inline constexpr std::string_view reason_open = "（";
inline constexpr std::string_view reason_close = "）";
// The private temporary folder was not found where it was made: someone who may
// write temp_dir has moved it or put another in its place.
inline constexpr std::string_view folder_replaced = "フォルダが置き換えられました";
// The output path takes a link that another user planted in a sticky shared folder.
inline constexpr std::string_view link_refused = "リンクをたどれません";
// The file to be replaced is another user's, or of a group the user can't give.
inline constexpr std::string_view owner_refused = "持ち主を保てません";
// The data file to be replaced is a FIFO, a device or the like.
inline constexpr std::string_view not_regular = "普通のファイルではありません";

// Another run holds the data file; this one waits for it, saying so once.
inline constexpr std::string_view waiting_for_other = "ほかの kvmerge がデータファイルを使っています。終わるのを待ちます\n";

inline constexpr std::string_view data_file_label = "データファイル : ";
inline constexpr std::string_view data_file1_label = "データファイル1: ";
inline constexpr std::string_view data_file2_label = "データファイル2: ";
inline constexpr std::string_view addition_file_label = "  追加ファイル : ";
inline constexpr std::string_view no_addition = "  追加ファイル : *** なし ***\n";
inline constexpr std::string_view output_file_label = "  出力ファイル : ";
inline constexpr std::string_view sorting_all = "すべてのラベルのソートを行います\n";
inline constexpr std::string_view making_temporaries = "テンポラリファイルを作成しています\n";
inline constexpr std::string_view searching_existing = "既存ラベルのデータを検索します\n";
inline constexpr std::string_view searching_new = "新規ラベルのデータを検索します\n";
inline constexpr std::string_view writing_output = "ファイルに書き込みます\n";
inline constexpr std::string_view finished = "終了しました\n";
// "ラベルの中のコメント %d 行は書き出していません\n", right before the finished message.
inline constexpr std::string_view comments_left_before = "ラベルの中のコメント ";
inline constexpr std::string_view comments_left_after = " 行は書き出していません\n";

// Files in two encodings are not merged; each file's name follows its label.
inline constexpr std::string_view mixed_encodings = "文字コードの違うファイルはマージできません。何も書き込みません\n";
inline constexpr std::string_view utf8_file_label = "     UTF-8 : ";
inline constexpr std::string_view cp932_file_label = " シフトJIS : ";

// "文字コードが混在しています:%s（%d 行目）\n": the file, then the number of the line.
inline constexpr std::string_view mixed_file = "文字コードが混在しています:";
inline constexpr std::string_view mixed_line_before = "（";
inline constexpr std::string_view mixed_line_after = " 行目）";
// Then "%s の行（%d 行）を iconv -f %s -t %s で変換すると %s にそろいます\n": the
// fewer lines' kind and count, the conversion, and the kind of most lines.
inline constexpr std::string_view mixed_hint_lines = " の行（";
inline constexpr std::string_view mixed_hint_iconv = " 行）を iconv ";
inline constexpr std::string_view mixed_hint_after = " で変換すると ";
inline constexpr std::string_view mixed_hint_end = " にそろいます\n";
inline constexpr std::string_view utf8_name = "UTF-8";
inline constexpr std::string_view cp932_name = "シフトJIS";
inline constexpr std::string_view to_utf8_options = "-f CP932 -t UTF-8";
inline constexpr std::string_view to_cp932_options = "-f UTF-8 -t CP932";

// "1つのラベルのデータ数が%dを越えています\n" with the largest count a label may hold.
inline constexpr std::string_view entry_limit_before = "1つのラベルのデータ数が";
inline constexpr std::string_view entry_limit_after = "を越えています\n";

// Warnings where the command line quietly does something else than it may seem to.
// A lone -o or -f: the option as typed, this text, the option again and its word,
// then the end.
inline constexpr std::string_view lone_option = " にファイル名が続いていません（";
inline constexpr std::string_view lone_output_word = "出力ファイル";
inline constexpr std::string_view lone_data_word = "データファイル";
inline constexpr std::string_view lone_option_end = " のように続けて書きます）\n";
// "3つ目のファイル名は使いません:%s\n" with the argument passed over.
inline constexpr std::string_view unused_file = "3つ目のファイル名は使いません:";
// "削除する予定が見つかりません:%s\n" with the whole deletion line.
inline constexpr std::string_view unmatched_deletion = "削除する予定が見つかりません:";
// "データファイルがまだないので作ります:%s\n": a merge into the default data file,
// the first one, makes the file.
inline constexpr std::string_view first_data_file = "データファイルがまだないので作ります:";
// "テキストファイルではありません:%s\n" with the name of a file holding a NUL byte.
inline constexpr std::string_view not_text = "テキストファイルではありません:";
// "テキストの途中に 1Ah があります:%s（%d 行目）\n": the file, then the line of the 1Ah.
inline constexpr std::string_view early_mark = "テキストの途中に 1Ah があります:";
inline constexpr std::string_view early_mark_line_before = "（";
inline constexpr std::string_view early_mark_line_after = " 行目）\n";

inline constexpr std::string_view null_device = "NUL";
inline constexpr std::string_view temp_prefix = "KVMERGE";
inline constexpr std::string_view temp_suffix = ".$$$";

}  // namespace kalvio::merge_texts
