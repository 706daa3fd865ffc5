/*
 * Builds iCalendar text through libical, one object at a time. calendar_frame serializes an empty
 * calendar and cuts it before its end line, so the output is the head, then each result of
 * event_text, then the tail. event_text turns the plan's days and minutes into libical times and
 * its rule into a recurrence, adds them with the texts to a fresh event and serializes that.
 * Nothing is kept between calls.
 */
#include "kvical/calendar.h"

#include <libical/ical.h>

#include <cstdlib>
#include <memory>
#include <string_view>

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

bool serialize(icalcomponent* c, std::string& out) {
    // The _r form returns memory the caller must free; `out` is replaced only once the text
    // exists.
    char* text = icalcomponent_as_ical_string_r(c);
    if (!text) return false;
    out.assign(text);
    std::free(text);
    return true;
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
    if (!add(c, icalproperty_new_prodid("-//Kalvio//kvical " KVICAL_VERSION "//JA")) ||
        !add(c, icalproperty_new_version("2.0")) || !add(c, icalproperty_new_calscale("GREGORIAN"))) {
        return false;
    }
    std::string text;
    if (!serialize(c, text)) return false;
    // The events go where the empty calendar ends.
    const std::size_t at = text.rfind(calendar_end);
    if (at == std::string::npos) return false;
    head = text.substr(0, at);
    tail = text.substr(at);
    return true;
}

bool event_text(const EventPlan& plan, const EventTexts& texts, std::time_t stamp, std::string& out) {
    Component event(icalcomponent_new_vevent());
    if (!event) return false;
    icalcomponent* e = event.get();
    const icaltimetype start = plan.timed ? time_of(plan.start_day, plan.start_minute) : date_of(plan.start_day);
    // Each property is made only while the ones before it succeeded. The stamp is in UTC, unlike
    // the start, which carries no zone.
    bool ok = add(e, icalproperty_new_uid(texts.uid.c_str())) &&
              add(e, icalproperty_new_dtstamp(
                         icaltime_from_timet_with_zone(stamp, 0, icaltimezone_get_utc_timezone()))) &&
              add(e, icalproperty_new_dtstart(start));
    if (ok && plan.timed && plan.length_minutes) {
        // The end may pass midnight: start minute 1410 and length 60 make 1470, which time_of
        // turns into 00:30 of the next day.
        ok = add(e, icalproperty_new_dtend(time_of(plan.start_day, plan.start_minute + *plan.length_minutes)));
    }
    ok = ok && add(e, icalproperty_new_rrule(recurrence_of(plan.rule))) &&
         add(e, icalproperty_new_summary(texts.summary.c_str()));
    if (ok && !texts.description.empty()) ok = add(e, icalproperty_new_description(texts.description.c_str()));
    if (ok && !texts.category.empty()) ok = add(e, icalproperty_new_categories(texts.category.c_str()));
    if (ok && texts.highlighted) ok = add(e, icalproperty_new_priority(1));
    return ok && serialize(e, out);
}

}  // namespace kalvio::kvical
