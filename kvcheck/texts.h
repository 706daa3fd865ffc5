// kvcheck's own texts (CP932 once compiled). A text with a value in it is split
// around the value.
#pragma once

#include <string_view>

#include "common/version.h"

namespace kalvio::check_texts {

inline constexpr std::string_view version_line = "kvcheck " KALVIO_VERSION "\n";

// The usage screen: these lines, the default data file on the line after
// usage_default, then the rest.
inline constexpr std::string_view usage_head =
    "使い方: kvcheck [データファイル...]\n"
    "  予定データファイルの中の、kalvio がどの日にも表示しない行と、思ったとおりには\n"
    "  表示されないかもしれない行を、理由とともに「ファイル:行: エラー: ...」の形で\n"
    "  知らせます。\n"
    "  データファイル  省略時: ";
inline constexpr std::string_view usage_tail =
    "\n"
    "  -               標準入力を読みます\n"
    "  --              これより後はすべてファイル名です\n"
    "  -W, --warnings-are-errors\n"
    "                  警告もエラーとして終了ステータスに数えます\n"
    "  -h, --help      この説明を表示します\n"
    "  --version       版を表示します\n"
    "終了ステータス: 0 エラーなし（警告だけのときも）、1 エラーがあった、\n"
    "                2 読めないファイルがあった\n";

inline constexpr std::string_view program_prefix = "kvcheck: ";
inline constexpr std::string_view unknown_option = "知らないオプションです: ";
inline constexpr std::string_view warnings_are_errors_short = "-W";
inline constexpr std::string_view warnings_are_errors_long = "--warnings-are-errors";
// "kvcheck: %s が開けません（理由）" and "... が読めません（理由）".
inline constexpr std::string_view open_failure = " が開けません";
inline constexpr std::string_view read_failure = " が読めません";
inline constexpr std::string_view write_failure = "標準出力に書き込めません";

// The file name that stands for standard input.
inline constexpr std::string_view standard_input_name = "-";

}  // namespace kalvio::check_texts
