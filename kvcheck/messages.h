// Every message kvcheck gives about a line, in one table: its severity, what the
// viewer does with the line, and its text (CP932 once compiled). A text names what
// is wrong, then what the viewer (or kvmerge) does with the line. "%1" to "%3" stand
// for values; '%' is ASCII and below every trail byte, so a CP932 text never holds
// one by chance.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace kalvio::check {

enum class Severity : std::uint8_t {
    error,    // the line is never shown, or kvmerge refuses the file
    warning,  // shown, but probably not as meant, or lost by kvmerge
};

// What the viewer makes of the line the message is about.
enum class Verdict : std::uint8_t {
    never_shown,  // on no day of any year
    shown,        // on some day, when its kind of line is listed
    no_entry,     // a label line, a comment, a blank line: nothing of its own to show
};

enum class Finding : std::uint8_t {
    // Errors: lines that fit no form, or whose date never comes.
    no_month_slash,
    month_not_number,
    month_out_of_range,
    no_day_comma,
    day_not_number,
    day_out_of_range,
    no_such_date,
    no_selector_slash,
    unknown_selector,
    no_week_comma,
    week_out_of_range,
    not_weekday,
    weekday_not_programme,
    time_field_long,
    time_field_open,
    no_title_comma,
    deletion_line,
    end_of_file_mark,
    label_entry_limit,
    // Warnings: shown, but perhaps not as meant.
    dated_time_field_long,
    dated_time_field_open,
    dated_no_title_comma,
    hour_out_of_range,
    minute_out_of_range,
    start_not_number,
    end_equals_start,
    // Warnings: what kvmerge drops, merges or refuses.
    comment_in_label,
    blank_in_label,
    label_key_reused,
    label_line_repeated,
    duplicate_entry,
    cp932_line_in_utf8,
    utf8_line_in_cp932,
    outside_cp932,
    nul_byte,
    // Warnings: lines that look like another kind.
    prefixed_comment,
    highlighted_label,
    prefixed_label,
};

struct Message {
    Finding finding;
    Severity severity;
    Verdict verdict;
    std::string_view text;
};

// In the order of Finding, which the static_assert in messages.cpp checks.
inline constexpr Message messages[] = {
    {Finding::no_month_slash, Severity::error, Verdict::never_shown,
     "月と日の間に / がありません。この行はどの日にも表示されません"},
    {Finding::month_not_number, Severity::error, Verdict::never_shown,
     "月「%1」が数字ではありません。この行はどの日にも表示されません"},
    {Finding::month_out_of_range, Severity::error, Verdict::never_shown,
     "月が %1 です。この行はどの日にも表示されません"},
    {Finding::no_day_comma, Severity::error, Verdict::never_shown,
     "日の後に , がありません。この行はどの日にも表示されません"},
    {Finding::day_not_number, Severity::error, Verdict::never_shown,
     "日「%1」が数字ではありません。この行はどの日にも表示されません"},
    {Finding::day_out_of_range, Severity::error, Verdict::never_shown,
     "日が %1 です。この行はどの日にも表示されません"},
    {Finding::no_such_date, Severity::error, Verdict::never_shown,
     "%1月%2日はありません。この行はどの日にも表示されません"},
    {Finding::no_selector_slash, Severity::error, Verdict::never_shown,
     "* の後に / がありません。この行はどの日にも表示されません"},
    {Finding::unknown_selector, Severity::error, Verdict::never_shown,
     "「*%1」は繰り返しの指定ではありません（*曜日 ** *1 *2 *4 *5 *6）。この行はどの日にも表示されません"},
    {Finding::no_week_comma, Severity::error, Verdict::never_shown,
     "週の指定の後に , がありません。この行はどの日にも表示されません"},
    {Finding::week_out_of_range, Severity::error, Verdict::never_shown,
     "週の指定が %1 です（0、1、2 のどれか）。この行はどの日にも表示されません"},
    {Finding::not_weekday, Severity::error, Verdict::never_shown,
     "「%1」は曜日の名前ではありません（日 月 火 水 木 金 土）。この行はどの日にも表示されません"},
    {Finding::weekday_not_programme, Severity::error, Verdict::never_shown,
     "曜日で始まる行は番組の形です（毎週の予定は *%1/, で始めます）。この行はどの日にも表示されません"},
    {Finding::time_field_long, Severity::error, Verdict::never_shown,
     "番組の%1「%2」が長すぎます（半角 2 文字まで）。この行はどの日にも表示されません"},
    {Finding::time_field_open, Severity::error, Verdict::never_shown,
     "番組の%1の後に %2 がありません。この行はどの日にも表示されません"},
    {Finding::no_title_comma, Severity::error, Verdict::never_shown,
     "番組名の後に , がありません。この行はどの日にも表示されません"},
    {Finding::deletion_line, Severity::error, Verdict::never_shown,
     "- で始まる行は削除の指示です。表示はされず、kvmerge が作り直すラベルの中では同じ予定を消します"},
    {Finding::end_of_file_mark, Severity::error, Verdict::never_shown,
     "1Ah（Ctrl-Z）でファイルが終わります。ここから後の行はどれも表示されません"},
    {Finding::label_entry_limit, Severity::error, Verdict::shown,
     "%1 行目のラベルの予定が %2 を越えます。kalvio は表示しますが、kvmerge はこのファイルをマージしません"},

    {Finding::dated_time_field_long, Severity::warning, Verdict::shown,
     "番組の%1「%2」が長すぎます（半角 2 文字まで）。番組ではなく、ふつうの予定として全文が表示されます"},
    {Finding::dated_time_field_open, Severity::warning, Verdict::shown,
     "番組の%1の後に %2 がありません。番組ではなく、ふつうの予定として全文が表示されます"},
    {Finding::dated_no_title_comma, Severity::warning, Verdict::shown,
     "番組名の後に , がありません。番組ではなく、ふつうの予定として全文が表示されます"},
    {Finding::hour_out_of_range, Severity::warning, Verdict::shown,
     "%1時刻 %2 の時は 47 までです。%3 として扱われます"},
    {Finding::minute_out_of_range, Severity::warning, Verdict::shown,
     "%1時刻 %2 の分は 59 までです。%3 として扱われます"},
    {Finding::start_not_number, Severity::warning, Verdict::shown,
     "開始時刻 %1 が数字ではありませんが、終了時刻はあります。0:00 に始まる番組として表示されます"},
    {Finding::end_equals_start, Severity::warning, Verdict::shown,
     "終了時刻が開始時刻と同じ %1 です。1 分間の番組として表示されます"},

    {Finding::comment_in_label, Severity::warning, Verdict::no_entry,
     "ラベルの中のコメントは kvmerge で消えます"},
    {Finding::blank_in_label, Severity::warning, Verdict::no_entry,
     "ラベルの中で予定を区切る空行は kvmerge で消えます"},
    {Finding::label_key_reused, Severity::warning, Verdict::no_entry,
     "ラベルの文字 %1 は %2 行目のラベルと同じです。-n%1 では両方が隠れます"},
    {Finding::label_line_repeated, Severity::warning, Verdict::no_entry,
     "同じラベル行が %1 行目にもあります。見出しは別々に表示され、kvmerge は追加ファイルのこのラベルの予定を両方に入れます"},
    {Finding::duplicate_entry, Severity::warning, Verdict::shown,
     "%1 行目と同じ予定です。kvmerge はラベルを並べ替えるときに 1 つだけ残します"},
    {Finding::cp932_line_in_utf8, Severity::warning, Verdict::shown,
     "この行はシフトJIS です（ファイルは UTF-8）。kalvio は表示しますが、kvmerge はこのファイルをマージしません"},
    {Finding::utf8_line_in_cp932, Severity::warning, Verdict::shown,
     "この行は UTF-8 です（ファイルはシフトJIS）。kalvio は表示しますが、kvmerge はこのファイルをマージしません"},
    {Finding::outside_cp932, Severity::warning, Verdict::shown,
     "U+%1 はシフトJIS にない文字です。〓 と表示されます"},
    {Finding::nul_byte, Severity::warning, Verdict::shown,
     "NUL バイトがあります。kalvio はその先を読まず、kvmerge はこのファイルをマージしません"},

    {Finding::prefixed_comment, Severity::warning, Verdict::never_shown,
     "P# で始まる行はコメントではありません。表示はされませんが、kvmerge は予定の行として扱います"},
    {Finding::highlighted_label, Severity::warning, Verdict::never_shown,
     "!@ で始まる行はラベルではありません。この行は表示されず、見出しにもなりません"},
    {Finding::prefixed_label, Severity::warning, Verdict::no_entry,
     "P@ で始まる行は kalvio ではラベルですが、kvmerge にはラベルではなく予定の行です"},
};

inline constexpr const Message& message(Finding finding) {
    return messages[static_cast<std::size_t>(finding)];
}

// The message's text with its values in place of "%1" to "%3" (CP932).
std::string message_text(Finding finding, std::initializer_list<std::string_view> values);

// "エラー" or "警告".
std::string_view severity_word(Severity severity);

}  // namespace kalvio::check
