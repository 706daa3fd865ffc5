#include "kvical/event_plan.h"

#include <algorithm>
#include <bit>
#include <functional>

#include "schedule/day_rules.h"

namespace kalvio::kvical {

namespace {

using Frequency = Recurrence::Frequency;
constexpr int minutes_per_day = 24 * 60;
constexpr DayNumber search_days = 8 * 366 + 7;

DayScan scan_of(DayNumber day) {
    const CivilDate d = civil_date(day);
    return make_day_scan(1, true, true, d.month, d.day, weekday_of(day));
}

// The first day from `from` of every rule number, sixteen days to a read of the
// viewer's table, which holds a bit for each.
std::vector<DayNumber> first_days_of_rules(DayNumber from) {
    constexpr DayNumber never = -1;
    std::vector<DayNumber> first(day_rule::count, never);
    DayRules rules;
    DataLine probe;
    for (DayNumber block = from; block < from + search_days; block += 16) {
        rules.clear();
        for (int i = 0; i < 16; ++i) rules.add(scan_of(block + i), static_cast<DayBits>(1u << i));
        for (int rule = 0; rule < day_rule::count; ++rule) {
            if (first[static_cast<std::size_t>(rule)] != never) continue;
            probe.rule = static_cast<std::uint16_t>(rule);
            if (const DayBits bits = rules.days(probe)) {
                first[static_cast<std::size_t>(rule)] = block + std::countr_zero(bits);
            }
        }
    }
    return first;
}

Recurrence rule_of_listing(const DataLine& line) {
    Recurrence r;
    switch (line.kind) {
        case LineKind::weekday_programme:
            r.frequency = Frequency::weekly;
            r.by_day = {{0, line.weekday}};
            break;
        case LineKind::weekly_entry:
            if (line.week == 0) {
                r.frequency = Frequency::weekly;
                r.by_day = {{0, line.weekday}};
            } else {
                // The n-th such weekday of a month is the one among days 7n-6 to 7n.
                r.frequency = Frequency::monthly;
                r.by_day = {{line.week, line.weekday}, {line.week + 2, line.weekday}};
            }
            break;
        case LineKind::monthly_entry:
            r.by_month_day = {line.day};
            if (line.months == StarMonths::every) {
                r.frequency = Frequency::monthly;
            } else {
                r.frequency = Frequency::yearly;
                for (int m = 1; m <= 12; ++m) {
                    if (months_take(line.months, m)) r.by_month.push_back(m);
                }
            }
            break;
        case LineKind::dated_entry:
        case LineKind::dated_programme:
            r.frequency = Frequency::yearly;  // DTSTART carries the date
            break;
        case LineKind::blank:
        case LineKind::comment:
        case LineKind::crossed_out:
        case LineKind::label:
        case LineKind::label_end:
        case LineKind::malformed:
            r.frequency = Frequency::yearly;  // no event: plan_event asks only of entries
            break;
    }
    return r;
}

// A dated programme that starts `shift` days after (or before) its listed date: the
// yearly rule whose days are exactly those starts. Where 29 February lies between
// the two, the calendar date moves with leap years but the day of the year does not.
// Candidates are taken from the first start and checked over a whole 400-year cycle
// of the calendar, which repeats after it.
std::optional<Recurrence> yearly_rule_after_shift(const DataLine& line, int shift, DayNumber first_start) {
    constexpr int cycle_start = 2000, cycle_end = 2400;
    const DayNumber window_start = day_number(cycle_start + 1, 1, 1);
    const DayNumber window_end = day_number(cycle_end - 1, 1, 1);
    std::vector<DayNumber> starts;
    for (int y = cycle_start; y < cycle_end; ++y) {
        if (line.day > days_in_month(y, line.month)) continue;
        const DayNumber start = day_number(y, line.month, line.day) + shift;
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

std::optional<DayNumber> ListedDays::first_on_or_after(const DataLine& line, DayNumber from) {
    auto found = first_days_.find(from);
    if (found == first_days_.end()) found = first_days_.emplace(from, first_days_of_rules(from)).first;
    const DayNumber day = found->second[line.rule];
    if (day < 0) return std::nullopt;
    return day;
}

std::optional<EventPlan> plan_event(const LineDetails& details, DayNumber today, ListedDays& days) {
    const DataLine& line = details.line;
    const bool programme = line.kind == LineKind::weekday_programme || line.kind == LineKind::dated_programme;
    if (!programme && line.kind != LineKind::weekly_entry && line.kind != LineKind::monthly_entry &&
        line.kind != LineKind::dated_entry) {
        return std::nullopt;
    }
    EventPlan plan;
    plan.rule = rule_of_listing(line);
    const ProgrammeFields& p = details.programme;
    if (programme) {
        plan.summary = p.title;
        plan.description = p.note;
    } else {
        plan.summary = details.entry.shown;
    }
    // The programme's time is unknown when all four numbers add up to 0, its end when
    // the end's two do, as the listing reads them.
    const bool time_unknown = kalvio::time_unknown(p);
    const bool end_unknown = kalvio::end_unknown(p);
    // A programme of unknown time is a whole-day event on its listed day.
    if (!programme || time_unknown) {
        const auto day = days.first_on_or_after(line, today);
        if (!day) return std::nullopt;
        plan.start_day = *day;
        return plan;
    }

    // Hours past 23 (or below 0) move the start to a later (or earlier) day than the
    // one the programme is listed under.
    const int start = p.start_hour * 60 + p.start_minute;
    const int shift = static_cast<int>(floor_div(start, minutes_per_day));
    const auto listed = days.first_on_or_after(line, today - shift);
    if (!listed) return std::nullopt;
    plan.timed = true;
    plan.start_day = *listed + shift;
    plan.start_minute = start - shift * minutes_per_day;
    if (shift != 0) {
        if (line.kind == LineKind::weekday_programme) {
            plan.rule.by_day = {{0, weekday_of(plan.start_day)}};
        } else {
            auto rule = yearly_rule_after_shift(line, shift, plan.start_day);
            if (!rule) return std::nullopt;
            plan.rule = std::move(*rule);
        }
    }
    if (!end_unknown) {
        // An end before the start is on the next day; one still before it has none.
        int end = p.end_hour * 60 + p.end_minute;
        if (end < start) end += minutes_per_day;
        if (end >= start) plan.length_minutes = end - start;
    }
    return plan;
}

}  // namespace kalvio::kvical
