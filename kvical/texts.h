// kvical's own texts (CP932 once compiled; converted for a UTF-8 locale on output).
#pragma once

#include <string_view>

#include "common/version.h"

namespace kalvio::kvical::texts {

inline constexpr std::string_view version_line = "kvical " KALVIO_VERSION;

inline constexpr std::string_view usage_lines[] = {
    "kvical " KALVIO_VERSION ": 予定データを iCalendar 形式で標準出力に書き出します。",
    "    使い方: kvical [オプション] [予定データファイル]",
    "オプション:  -? -h --help  使い方を表示",
    "             --version    版を表示",
    "             -n<LABEL>[<LABEL>...]  そのラベルのついた項目は書き出さない",
};
inline constexpr std::string_view usage_default_prefix = "デフォルトの予定データファイル: ";

inline constexpr std::string_view unknown_option = "知らないオプションです:";
inline constexpr std::string_view second_file = "予定データファイルは一つだけ指定します:";
inline constexpr std::string_view read_failure = "データが読み込めません:";
inline constexpr std::string_view write_failure = "カレンダーが書き込めません";
// The usage screen or the version line could not be written.
inline constexpr std::string_view output_failure = "標準出力に書き込めません";

}  // namespace kalvio::kvical::texts
