// What an entry becomes in a calendar: its first occurrence on or after today, how it
// recurs, how long it lasts and what it shows. Dates and times are floating (the
// schedule's times are local wall-clock times), counted in plain calendar arithmetic.
#pragma once

#include <map>
#include <optional>
#include <string_view>
#include <vector>

#include "common/civil_date.h"
#include "schedule/lines.h"

namespace kalvio::kvical {

using kalvio::CivilDate;
using kalvio::DayNumber;

// A recurrence rule in the terms of iCalendar's RRULE; empty lists are left out.
struct Recurrence {
    enum class Frequency { weekly, monthly, yearly };
    struct Weekday {
        int ordinal;  // 0: every such weekday; n: the n-th of the month
        int weekday;  // 0 Sunday
    };
    Frequency frequency = Frequency::yearly;
    std::vector<Weekday> by_day;
    std::vector<int> by_month;
    std::vector<int> by_month_day;
    std::vector<int> by_year_day;  // negative: counted from the year's end
};

struct EventPlan {
    bool timed = false;       // false: a whole day
    DayNumber start_day = 0;  // the date of the first occurrence
    int start_minute = 0;     // timed: minutes after midnight, 0-1439
    std::optional<int> length_minutes;  // timed: to DTEND; none when the end is unknown
    Recurrence rule;
    std::string_view summary;      // CP932, as the listing shows it
    std::string_view description;  // CP932; a programme's note
};

// The days on which the viewer lists a line, asked of the viewer's own table of day
// rules (DayRules), so that an event starts on a day the listing shows it.
class ListedDays {
public:
    // The first day on or after `from` on which the viewer lists `line`; none for a
    // line it never lists (every one that it lists at all comes within eight years:
    // 29 February across a century).
    std::optional<DayNumber> first_on_or_after(const DataLine& line, DayNumber from);

private:
    // For each `from` asked: the first day of each rule.
    std::map<DayNumber, std::vector<DayNumber>> first_days_;
};

// The plan of the entry or programme `line`, its first occurrence the first one the
// listing shows on or after `today`; none for a line that is no entry or never applies.
std::optional<EventPlan> plan_event(const LineDetails& line, DayNumber today, ListedDays& days);

}  // namespace kalvio::kvical
