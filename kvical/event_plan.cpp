#include "kvical/event_plan.h"

#include <algorithm>
#include <functional>

namespace kalvio::kvical {

// Days from civil dates and back, after the well-known era arithmetic: exact for every
// year, with no time zone and no library in between.
DayNumber day_number(int year, int month, int day) {
    const long y = static_cast<long>(year) - (month <= 2);
    const long era = (y >= 0 ? y : y - 399) / 400;
    const long yoe = y - era * 400;
    const long doy = (153L * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

CivilDate civil_date(DayNumber days) {
    const long z = days + 719468;
    const long era = (z >= 0 ? z : z - 146096) / 146097;
    const long doe = z - era * 146097;
    const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long mp = (5 * doy + 2) / 153;
    const int day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    return {static_cast<int>(yoe + era * 400 + (month <= 2)), month, day};
}

int weekday_of(DayNumber days) {
    const long w = (days + 4) % 7;  // 1970-01-01 was a Thursday
    return static_cast<int>(w < 0 ? w + 7 : w);
}

bool is_leap_year(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int days_in_month(int year, int month) {
    constexpr int days[13] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && is_leap_year(year) ? 29 : days[month];
}

namespace {

using Frequency = Recurrence::Frequency;
constexpr int minutes_per_day = 24 * 60;

// Months of each star class character, as the listing's month-class flags take them.
bool in_month_class(char month_class, int month) {
    switch (month_class) {
        case '*': return true;
        case '1': return month % 2 == 1;
        case '2': return month % 2 == 0;
        case '4': return month % 3 == 1;
        case '5': return month % 3 == 2;
        case '6': return month % 3 == 0;
        default: return false;
    }
}

// Whether the listing shows the entry on `day` (programmes: lists it under that day).
bool listed_on(const EntryForm& form, DayNumber day) {
    using Kind = EntryForm::Kind;
    const CivilDate date = civil_date(day);
    switch (form.kind) {
        case Kind::weekly_programme:
            return weekday_of(day) == form.weekday;
        case Kind::star_weekday: {
            if (weekday_of(day) != form.weekday) return false;
            const int week = (date.day - 1) / 7;  // 4 for the 29th to 31st
            return form.week_field == 0 || (form.week_field == 1 && (week == 0 || week == 2)) ||
                   (form.week_field == 2 && (week == 1 || week == 3));
        }
        case Kind::star_month_day:
            return date.day == form.month_day && in_month_class(form.month_class, date.month);
        case Kind::dated:
        case Kind::dated_programme:
            return date.month == form.month && date.day == form.month_day;
        case Kind::never:
            return false;
    }
    return false;
}

// The first day on or after `from` on which the entry is listed. Every form that
// applies at all does so within eight years (29 February across a century).
std::optional<DayNumber> first_listed_day(const EntryForm& form, DayNumber from) {
    if (form.kind == EntryForm::Kind::dated || form.kind == EntryForm::Kind::dated_programme) {
        const int year = civil_date(from).year;
        for (int y = year; y <= year + 8; ++y) {
            if (form.month_day > days_in_month(y, form.month)) continue;
            const DayNumber day = day_number(y, form.month, form.month_day);
            if (day >= from) return day;
        }
        return std::nullopt;
    }
    for (DayNumber day = from; day < from + 8 * 366; ++day) {
        if (listed_on(form, day)) return day;
    }
    return std::nullopt;
}

Recurrence rule_of_listing(const EntryForm& form) {
    using Kind = EntryForm::Kind;
    Recurrence r;
    switch (form.kind) {
        case Kind::weekly_programme:
            r.frequency = Frequency::weekly;
            r.by_day = {{0, form.weekday}};
            break;
        case Kind::star_weekday:
            if (form.week_field == 0) {
                r.frequency = Frequency::weekly;
                r.by_day = {{0, form.weekday}};
            } else {
                // The n-th such weekday of a month is the one among days 7n-6 to 7n.
                r.frequency = Frequency::monthly;
                const int first = form.week_field;
                r.by_day = {{first, form.weekday}, {first + 2, form.weekday}};
            }
            break;
        case Kind::star_month_day:
            r.by_month_day = {form.month_day};
            if (form.month_class == '*') {
                r.frequency = Frequency::monthly;
            } else {
                r.frequency = Frequency::yearly;
                for (int m = 1; m <= 12; ++m) {
                    if (in_month_class(form.month_class, m)) r.by_month.push_back(m);
                }
            }
            break;
        case Kind::dated:
        case Kind::dated_programme:
        case Kind::never:
            r.frequency = Frequency::yearly;  // DTSTART carries the date
            break;
    }
    return r;
}

// A dated programme that starts `shift` days after (or before) its listed date: the
// yearly rule whose days are exactly those starts. Where 29 February lies between
// the two, the calendar date moves with leap years but the day of the year does not.
// Candidates are taken from the first start and checked over a whole 400-year cycle
// of the calendar, which repeats after it.
std::optional<Recurrence> yearly_rule_after_shift(const EntryForm& form, int shift, DayNumber first_start) {
    constexpr int cycle_start = 2000, cycle_end = 2400;
    const DayNumber window_start = day_number(cycle_start + 1, 1, 1);
    const DayNumber window_end = day_number(cycle_end - 1, 1, 1);
    std::vector<DayNumber> starts;
    for (int y = cycle_start; y < cycle_end; ++y) {
        if (form.month_day > days_in_month(y, form.month)) continue;
        const DayNumber start = day_number(y, form.month, form.month_day) + shift;
        if (start >= window_start && start < window_end) starts.push_back(start);
    }

    const CivilDate first = civil_date(first_start);
    const int year_day = static_cast<int>(first_start - day_number(first.year, 1, 1)) + 1;
    const int year_day_from_end = static_cast<int>(first_start - day_number(first.year + 1, 1, 1));
    struct Candidate {
        Recurrence rule;
        std::function<std::optional<DayNumber>(int year)> day_in;
    };
    auto by_year_day = [](int n) {
        return [n](int y) -> std::optional<DayNumber> {
            const DayNumber day = n > 0 ? day_number(y, 1, 1) + n - 1 : day_number(y + 1, 1, 1) + n;
            if (civil_date(day).year != y) return std::nullopt;
            return day;
        };
    };
    auto with_month_day = [&first](std::function<std::optional<DayNumber>(int)> f) {
        return [f, d = first.day](int y) -> std::optional<DayNumber> {
            const auto day = f(y);
            if (day && civil_date(*day).day == d) return day;
            return std::nullopt;
        };
    };
    Recurrence fixed;  // the first start's month and day; DTSTART carries them
    Recurrence from_start, from_end, from_start_on_day, from_end_on_day;
    from_start.by_year_day = from_start_on_day.by_year_day = {year_day};
    from_end.by_year_day = from_end_on_day.by_year_day = {year_day_from_end};
    from_start_on_day.by_month_day = from_end_on_day.by_month_day = {first.day};
    const Candidate candidates[] = {
        {fixed,
         [&first](int y) -> std::optional<DayNumber> {
             if (first.day > days_in_month(y, first.month)) return std::nullopt;
             return day_number(y, first.month, first.day);
         }},
        {from_start, by_year_day(year_day)},
        {from_end, by_year_day(year_day_from_end)},
        {from_start_on_day, with_month_day(by_year_day(year_day))},
        {from_end_on_day, with_month_day(by_year_day(year_day_from_end))},
    };
    for (const Candidate& c : candidates) {
        std::vector<DayNumber> days;
        for (int y = cycle_start; y < cycle_end; ++y) {
            const auto day = c.day_in(y);
            if (day && *day >= window_start && *day < window_end) days.push_back(*day);
        }
        if (days == starts) return c.rule;
    }
    return std::nullopt;
}

long floor_div(long a, long b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

}  // namespace

std::optional<EventPlan> plan_event(const EntryForm& form, DayNumber today) {
    using Kind = EntryForm::Kind;
    if (form.kind == Kind::never) return std::nullopt;
    EventPlan plan;
    plan.rule = rule_of_listing(form);
    const bool programme = form.kind == Kind::weekly_programme || form.kind == Kind::dated_programme;
    if (programme) {
        plan.summary = form.programme.title;
        plan.description = form.programme.note;
    } else {
        plan.summary = form.text;
    }
    // A programme of unknown time is a whole-day event on its listed day.
    if (!programme || form.programme.time_unknown()) {
        const auto day = first_listed_day(form, today);
        if (!day) return std::nullopt;
        plan.start_day = *day;
        return plan;
    }

    // Hours past 23 (or below 0) move the start to a later (or earlier) day than the
    // one the programme is listed under.
    const ProgrammeFields& p = form.programme;
    const int start = p.start_minutes();
    const int shift = static_cast<int>(floor_div(start, minutes_per_day));
    const auto listed = first_listed_day(form, today - shift);
    if (!listed) return std::nullopt;
    plan.timed = true;
    plan.start_day = *listed + shift;
    plan.start_minute = start - shift * minutes_per_day;
    if (shift != 0) {
        if (form.kind == Kind::weekly_programme) {
            plan.rule.by_day = {{0, weekday_of(plan.start_day)}};
        } else {
            auto rule = yearly_rule_after_shift(form, shift, plan.start_day);
            if (!rule) return std::nullopt;
            plan.rule = *rule;
        }
    }
    if (!p.end_unknown()) {
        // An end before the start is on the next day; one still before it has none.
        int end = p.end_minutes();
        if (end < start) end += minutes_per_day;
        if (end >= start) plan.length_minutes = end - start;
    }
    return plan;
}

}  // namespace kalvio::kvical
