#include "kvical/calendar.h"

#include <libical/ical.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "common/version.h"

namespace kalvio::kvical {

namespace {

struct ComponentFree {
    void operator()(icalcomponent* c) const { icalcomponent_free(c); }
};
using Component = std::unique_ptr<icalcomponent, ComponentFree>;

// Adds a property made by `made`; false when libical could not make it.
bool add(icalcomponent* c, icalproperty* made) {
    // The component takes ownership of the property, so freeing the component frees both; a null
    // property must not reach it.
    if (!made) return false;
    icalcomponent_add_property(c, made);
    return true;
}

// Content lines are cut at this many octets (their CR LF aside), a continuation line's
// leading blank included.
constexpr std::size_t line_octets = 75;

// Appends `line` as content lines of at most line_octets octets, each ended by CR LF, cut
// only between characters: a byte 80h to BFh continues a UTF-8 character.
void append_folded(std::string_view line, std::string& out) {
    std::size_t room = line_octets;
    while (line.size() > room) {
        std::size_t cut = room;
        while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
        if (cut == 0) cut = room;  // no character boundary at all: not UTF-8, cut anyway
        out.append(line.substr(0, cut));
        out += "\r\n ";
        line.remove_prefix(cut);
        room = line_octets - 1;
    }
    out.append(line);
    out += "\r\n";
}

// libical's text of a component or property, its folding undone and its lines folded
// again by append_folded: libical may fold a line between its CR and its LF.
bool append_refolded(char* text, std::string& out) {
    if (!text) return false;
    std::string joined;
    for (const char* p = text; *p; ++p) {
        if (p[0] == '\r' && p[1] == '\n' && (p[2] == ' ' || p[2] == '\t')) {
            p += 2;
            continue;
        }
        joined += *p;
    }
    std::free(text);
    std::string_view rest(joined);
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (!line.empty()) append_folded(line, out);
    }
    return true;
}

bool append_property(icalproperty* made, std::string& out) {
    if (!made) return false;
    const bool ok = append_refolded(icalproperty_as_ical_string_r(made), out);
    icalproperty_free(made);
    return ok;
}

// A TEXT value as iCalendar writes it: backslash, semicolon, comma and line feed
// escaped.
std::string text_value(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 8);
    for (const char c : text) {
        switch (c) {
            case '\\': out += "\\\\"; break;
            case ';': out += "\\;"; break;
            case ',': out += "\\,"; break;
            case '\n': out += "\\n"; break;
            default: out += c;
        }
    }
    return out;
}

void append_text_property(std::string_view name, std::string_view text, std::string& out) {
    std::string line(name);
    line += ':';
    line += text_value(text);
    append_folded(line, out);
}

icaltimetype date_of(DayNumber day) {
    const CivilDate d = civil_date(day);
    // The null date is marked as a date without a time, which makes the start all-day.
    icaltimetype t = icaltime_null_date();
    t.year = d.year;
    t.month = d.month;
    t.day = d.day;
    return t;
}

// A floating local time (no zone): the schedule's times are wall-clock times.
icaltimetype time_of(DayNumber day, long minutes) {
    // Rounds down, not toward zero, so that the rest stays within 0 to 1439: -30 gives day -1 and
    // rest 1410, 23:30 the day before; 1500 gives day 1 and 01:00.
    const long days = minutes >= 0 ? minutes / (24 * 60) : -((-minutes + 24 * 60 - 1) / (24 * 60));
    const long rest = minutes - days * 24 * 60;
    const CivilDate d = civil_date(day + days);
    icaltimetype t = icaltime_null_time();
    t.year = d.year;
    t.month = d.month;
    t.day = d.day;
    t.hour = static_cast<int>(rest / 60);
    t.minute = static_cast<int>(rest % 60);
    return t;
}

// Terminates each by-list as libical expects.
template <std::size_t N>
void end_list(short (&list)[N], std::size_t used) {
    // A list that fills its array has no room for the end mark and gets none.
    if (used < N) list[used] = ICAL_RECURRENCE_ARRAY_MAX;
}

icalrecurrencetype recurrence_of(const Recurrence& rule) {
    icalrecurrencetype r;
    icalrecurrencetype_clear(&r);
    switch (rule.frequency) {
        case Recurrence::Frequency::weekly: r.freq = ICAL_WEEKLY_RECURRENCE; break;
        case Recurrence::Frequency::monthly: r.freq = ICAL_MONTHLY_RECURRENCE; break;
        case Recurrence::Frequency::yearly: r.freq = ICAL_YEARLY_RECURRENCE; break;
    }
    // libical holds a BYDAY entry as its position times 8 plus the weekday (1 Sunday).
    std::size_t i = 0;
    for (const Recurrence::Weekday& w : rule.by_day) {
        // The second Monday (ordinal 2, weekday 1) gives 2 * 8 + 1 + 1 = 18.
        r.by_day[i++] = static_cast<short>(w.ordinal * 8 + ICAL_SUNDAY_WEEKDAY + w.weekday);
    }
    end_list(r.by_day, i);
    i = 0;
    for (int m : rule.by_month) r.by_month[i++] = static_cast<short>(m);
    end_list(r.by_month, i);
    i = 0;
    for (int d : rule.by_month_day) r.by_month_day[i++] = static_cast<short>(d);
    end_list(r.by_month_day, i);
    i = 0;
    for (int d : rule.by_year_day) r.by_year_day[i++] = static_cast<short>(d);
    end_list(r.by_year_day, i);
    return r;
}

constexpr std::string_view calendar_end = "END:VCALENDAR";

}  // namespace

bool calendar_frame(std::string& head, std::string& tail) {
    Component calendar(icalcomponent_new_vcalendar());
    if (!calendar) return false;
    icalcomponent* c = calendar.get();
    if (!add(c, icalproperty_new_prodid("-//Kalvio//kvical " KALVIO_VERSION "//JA")) ||
        !add(c, icalproperty_new_version("2.0")) || !add(c, icalproperty_new_calscale("GREGORIAN"))) {
        return false;
    }
    std::string text;
    if (!append_refolded(icalcomponent_as_ical_string_r(c), text)) return false;
    // The events go where the empty calendar ends.
    const std::size_t at = text.rfind(calendar_end);
    if (at == std::string::npos) return false;
    head = text.substr(0, at);
    tail = text.substr(at);
    return true;
}

// Every line is made here, the values that aren't text by libical.
bool event_text(const EventPlan& plan, const EventTexts& texts, std::time_t stamp, std::string& out) {
    out = "BEGIN:VEVENT\r\n";
    append_text_property("UID", texts.uid, out);
    const icaltimetype start = plan.timed ? time_of(plan.start_day, plan.start_minute) : date_of(plan.start_day);
    bool ok = append_property(icalproperty_new_dtstamp(
                                  icaltime_from_timet_with_zone(stamp, 0, icaltimezone_get_utc_timezone())),
                              out) &&
              append_property(icalproperty_new_dtstart(start), out);
    if (ok && plan.timed && plan.length_minutes) {
        // A programme that ends as it starts is on for its minute.
        const int length = std::max(*plan.length_minutes, 1);
        ok = append_property(icalproperty_new_dtend(time_of(plan.start_day, plan.start_minute + length)), out);
    }
    ok = ok && append_property(icalproperty_new_rrule(recurrence_of(plan.rule)), out);
    if (!ok) return false;
    // An empty text is left out: a reader takes "SUMMARY:" for a property without value.
    if (!texts.summary.empty()) append_text_property("SUMMARY", texts.summary, out);
    if (!texts.description.empty()) append_text_property("DESCRIPTION", texts.description, out);
    // One category, the label's name: a comma in it is part of the name.
    if (!texts.category.empty()) append_text_property("CATEGORIES", texts.category, out);
    if (texts.highlighted && !append_property(icalproperty_new_priority(1), out)) return false;
    out += "END:VEVENT\r\n";
    return true;
}

}  // namespace kalvio::kvical
