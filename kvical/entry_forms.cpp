/*
 * Sorts a schedule line into its form and splits out its fields. read_entry_form goes by the
 * line's start: a weekday name and comma mean a weekly programme, a star goes to read_star, the
 * rest to read_dated. Each path starts from a fresh EntryForm and sets its kind only after the
 * line has passed the checks, so a line that fits nothing keeps the kind the form was constructed
 * with. A programme's title is a view into the line, which must outlive the form.
 */
#include "kvical/entry_forms.h"

#include <cstring>

#include "common/sjis.h"
#include "common/weekday_names.h"

namespace kalvio::kvical {

namespace {

// The field from `text` up to `delimiter`, at most `limit` bytes; the position after
// the delimiter, or nullptr when the line ends first or the field is longer.
const char* split_field(const char* text, char delimiter, std::size_t limit, std::string_view& field) {
    const char* end = std::strchr(text, delimiter);
    if (!end || static_cast<std::size_t>(end - text) > limit) return nullptr;
    field = std::string_view(text, static_cast<std::size_t>(end - text));
    return end + 1;
}

constexpr std::size_t time_field_limit = 2;
// As a limit this is the largest size_t, so a field may have any length.
constexpr std::size_t whole = static_cast<std::size_t>(-1);

// On false, `f` may already hold the numbers read before the failing field, so it counts only on
// true. "9:00-10:30,News,live" gives 9, 0, 10 and 30, the title "News" and the note "live".
bool split_programme(const char* text, ProgrammeFields& f) {
    std::int16_t ProgrammeFields::*const numbers[] = {
        &ProgrammeFields::start_hour, &ProgrammeFields::start_minute,
        &ProgrammeFields::end_hour, &ProgrammeFields::end_minute};
    constexpr char delimiters[] = {':', '-', ':', ','};
    const char* p = text;
    std::string_view field;
    for (int i = 0; i < 4; ++i) {
        const char* start = p;
        p = split_field(p, delimiters[i], time_field_limit, field);
        if (!p) return false;
        f.*numbers[i] = atoi16(start);  // the number stops at the delimiter, no digit
    }
    p = split_field(p, ',', whole, f.title);
    if (!p) return false;
    f.note = std::string_view(p);
    return true;
}

// The weekday whose name stands at `p` followed by `after`, or -1.
int weekday_then(const char* p, char after) {
    // Tested left to right, so that a line shorter than two bytes is not read past its NUL.
    if (p[0] == '\0' || p[1] == '\0' || p[2] != after) return -1;
    return weekday_prefix(std::string_view(p, 2));
}

bool ever_has_day(int month, int day) {
    // February has 29, since the day need only exist in some year; the month is tested before it
    // indexes the table.
    constexpr int longest[13] = {0, 31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month >= 1 && month <= 12 && day >= 1 && day <= longest[month];
}

EntryForm read_star(const char* selector) {
    EntryForm form;
    std::string_view field;
    if (const int w = weekday_then(selector, '/'); w >= 0) {
        const char* day_field = selector + 3;
        const char* text = split_field(day_field, ',', whole, field);
        const int k = atoi16(day_field);
        if (!text || k < 0 || k > 2) return form;
        form.kind = EntryForm::Kind::star_weekday;
        form.weekday = w;
        form.week_field = k;
        form.text = shown_entry_text(text);
        return form;
    }
    const char kind = selector[0];
    // Only this first byte picks the class; what stands between it and the slash is not looked at.
    if (kind != '*' && kind != '1' && kind != '2' && kind != '4' && kind != '5' && kind != '6') return form;
    const char* day_field = split_field(selector, '/', whole, field);
    if (!day_field) return form;
    const char* text = split_field(day_field, ',', whole, field);
    const int day = atoi16(day_field);
    if (!text || day < 1 || day > 31) return form;
    form.kind = EntryForm::Kind::star_month_day;
    form.month_class = kind;
    form.month_day = day;
    form.text = shown_entry_text(text);
    return form;
}

EntryForm read_dated(const char* body) {
    EntryForm form;
    std::string_view field;
    const char* day_field = split_field(body, '/', whole, field);
    if (!day_field) return form;
    const char* text = split_field(day_field, ',', whole, field);
    if (!text) return form;
    form.month = atoi16(body);
    form.month_day = atoi16(day_field);
    if (!ever_has_day(form.month, form.month_day)) return form;
    // "4/1,meet at 10:30" has a colon, but its first field is longer than two bytes, so it stays a
    // plain dated entry with its whole text.
    if (std::strchr(text, ':') && split_programme(text, form.programme)) {
        form.kind = EntryForm::Kind::dated_programme;
        return form;
    }
    form.kind = EntryForm::Kind::dated;
    form.text = shown_entry_text(text);
    return form;
}

}  // namespace

std::string_view shown_entry_text(const char* text) {
    // Drops the mark and the byte after it: "!1Lunch" shows "Lunch". A lone "!" steps one byte, to
    // the NUL, and shows nothing.
    if (*text == '!') text += text[1] != '\0' ? 2 : 1;
    return std::string_view(text);
}

EntryForm read_entry_form(const char* body) {
    if (const int w = weekday_then(body, ','); w >= 0) {
        EntryForm form;
        // A weekday line that is no programme fits no other form either.
        if (split_programme(body + 3, form.programme)) {
            form.kind = EntryForm::Kind::weekly_programme;
            form.weekday = w;
        }
        return form;
    }
    if (*body == '*') return read_star(body + 1);
    return read_dated(body);
}

}  // namespace kalvio::kvical
