// The viewer's own texts, as they appear on screen (CP932 once compiled).
#pragma once

#include <string_view>

#include "common/version.h"

namespace kalvio::texts {

inline constexpr std::string_view banner = "ぽこのカルビオ Kalvio Version " KALVIO_VERSION;
inline constexpr std::string_view version_line = "kalvio " KALVIO_VERSION "\n";
inline constexpr std::string_view credit = "Linux 版: Kalvio プロジェクト";
// After the open failure of a default data file that is not there yet: the
// installed sample and the command that copies it there.
inline constexpr std::string_view first_run_hint = "はじめてなら、サンプルの予定をコピーしてみてね:\n";
inline constexpr std::string_view first_run_copy = "  install -D -m644 ";
inline constexpr std::string_view prompt = " キーをおしてね☆ ";
inline constexpr std::string_view abort_message = "中止しちゃいます。";
// "標準出力に書き込めません（理由）\n" on standard error: the listing is not whole.
inline constexpr std::string_view write_failure = "標準出力に書き込めません";
inline constexpr std::string_view day_sigh = "はぁ・・・";

// Indexed from yesterday, as show_program_entry counts its day_number: 0 is yesterday, 1 today, 4
// three days after today. A day number of 5 or more has no word and must not index the table.
inline constexpr std::string_view day_words[5] = {
    "きのう", "きょう", "あした", "あさって", "しあさって",
};

// Usage lines 3 to 20; line 21 is formatted with the page size and data path.
inline constexpr std::string_view usage_lines[] = {
    "最近の予定を表示します。",
    "    使い方: Kalvio [オプション] [予定データファイル]",
    "オプション:  -? -h  使い方を表示",
    "             -m[行数]  more行数   0:OFF  1～:その行数でキー入力待ち",
    "             -ml       moreをラベルごとにしない",
    "             -d<MM>/<DD>  月日仮設定",
    "             -t<昨日><今日><明日> 0:表示しない",
    "                                  1:その日の予定のみ表示",
    "                                  2:その日（曜日）の番組のみ表示",
    "                                  3:すべての予定を表示",
    "             -a<日数>  明日以降何日後まで表示するか",
    "             -b<分>    番組何分前に「もうすぐ」を表示するか",
    "             -o  放送時間が過ぎた番組も表示する",
    "             -c  ESCカラーを使用しない",
    "             -u  PC98以外用カラー設定",
    "             -l  ラベル表示をしない",
    "             -n<LABEL>[<LABEL>...]  そのラベルのついた項目は表示しない",
    "             -e  環境変数を参照しない",
};
// Ends in "-m" with no space so that the page size joins it as one option: 24 gives "-m24". The
// digits of -t133 stand for yesterday, today and tomorrow: yesterday shows dated entries only, the
// other two everything.
inline constexpr std::string_view usage_default_prefix = "デフォルト: Kalvio -t133 -m";
// The spaces at both ends keep the page size and the data path apart from these options. The
// values 1 and 5 are plain text, so a changed default has to be changed here too.
inline constexpr std::string_view usage_default_middle = " -a1 -b5 ";

}  // namespace kalvio::texts
