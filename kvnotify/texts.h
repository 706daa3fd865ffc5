// kvnotify's own texts (CP932 once compiled; converted for a UTF-8 locale on output).
// A text with a value in it is split around the value.
#pragma once

#include <string_view>

#include "common/version.h"

namespace kalvio::notify::texts {

inline constexpr std::string_view version_line = "kvnotify " KALVIO_VERSION "\n";

// The usage screen: these lines, then the default data file after usage_default.
inline constexpr std::string_view usage_lines[] = {
    "kvnotify " KALVIO_VERSION ": 番組が始まる前にお知らせします。\n",
    "    使い方: kvnotify [オプション] [予定データファイル] [-- コマンド [引数...]]\n",
    "オプション:  -? -h --help  使い方を表示\n",
    "             --version    版を表示\n",
    "             -b<分>    番組何分前に知らせるか (0～546、省略時 5)\n",
    "             -n<LABEL>[<LABEL>...]  そのラベルのついた番組は知らせない\n",
    "             -e  kalvio と同じ書き方のために受け付ける (何も変えない)\n",
    "コマンド:    知らせる番組ごとに、引数の後に「時刻～ 番組名」と備考をつけて実行\n",
    "             (省略時: notify-send があればそれで、なければ標準出力に書く)\n",
};
inline constexpr std::string_view usage_default = "デフォルトの予定データファイル: ";

inline constexpr std::string_view unknown_option = "知らないオプションです:";
inline constexpr std::string_view second_file = "予定データファイルは一つだけ指定します:";
inline constexpr std::string_view bad_minutes = "-b の分は 0 から 546 までの数で書きます:";
inline constexpr std::string_view no_command = "-- の後にコマンドがありません";

inline constexpr std::string_view read_failure = "データが読み込めません:";
inline constexpr std::string_view output_failure = "標準出力に書き込めません";

// "コマンドが実行できません:%s（理由）" and the other reports on a command, each with
// the command's name as typed.
inline constexpr std::string_view command_not_started = "コマンドが実行できません:";
inline constexpr std::string_view command_failed = "コマンドが失敗しました:";
inline constexpr std::string_view exit_status_before = "（終了ステータス ";
inline constexpr std::string_view signal_before = "（シグナル ";
inline constexpr std::string_view number_after = "）";
inline constexpr std::string_view command_stopped_before = "コマンドが ";
inline constexpr std::string_view command_stopped_after = " 秒たっても終わらないので止めました:";

// Between the summary and the note of a reminder written on standard output.
inline constexpr std::string_view note_gap = "  ";

// The default command, and the application name it shows.
inline constexpr std::string_view notifier = "notify-send";
inline constexpr std::string_view notifier_app_name = "--app-name=kvnotify";

}  // namespace kalvio::notify::texts
