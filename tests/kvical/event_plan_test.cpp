// Event plans: the first occurrence on or after today, the recurrence rule as libical
// writes it, and programmes whose start lies on another day than they are listed.
#include <gtest/gtest.h>
#include <libical/ical.h>

#include <cstdlib>
#include <set>
#include <string>

#include "kvical/calendar.h"
#include "kvical/event_plan.h"

namespace kalvio::kvical {
namespace {

// Turns schedule lines into iCalendar event text and checks the first date, the recurrence rule
// and the end that come out, after first checking the day arithmetic these rest on. event_of runs
// a line through describe_line, plan_event and event_text, and line_of picks one property out of
// the result. The table tests compare that text literally, while the last test has libical expand
// the rule and compares the days with ones counted here. This Sunday is the default today, so
// expected values hold whatever the machine's clock says.
const DayNumber sunday_2026_12_20 = day_number(2026, 12, 20);

// The event's text lines as libical writes them, CR LF ends and folding undone.
std::string event_of(const std::string& body, DayNumber today = sunday_2026_12_20) {
    ListedDays days;
    // No plan gives "(none)" and a failed write gives "(failed)", so a test expecting a refused
    // line does not pass on an event that could not be written.
    const auto plan = plan_event(describe_line(body.c_str()), today, days);
    if (!plan) return "(none)";
    EventTexts texts;
    texts.uid = "u@kalvio";
    texts.summary = "s";
    std::string text;
    if (!event_text(*plan, texts, 0, text)) return "(failed)";
    std::string lines;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The fold is tested before the plain line end because it begins with the same CR LF.
        // Skipping two here and one in the loop header drops the space too, so a long RRULE comes
        // out as one line.
        if (text.compare(i, 3, "\r\n ") == 0) {
            i += 2;
        } else if (text.compare(i, 2, "\r\n") == 0) {
            lines += '\n';
            ++i;
        } else {
            lines += text[i];
        }
    }
    return lines;
}

// The leading newline ties the name to the start of a line, and the name may be a prefix:
// "DTSTART" also finds "DTSTART;VALUE=DATE:20261220". An absent property gives an empty string,
// and a last line without a newline is returned to its end.
std::string line_of(const std::string& event, const std::string& name) {
    const std::size_t at = event.find("\n" + name);
    if (at == std::string::npos) return "";
    return event.substr(at + 1, event.find('\n', at + 1) - at - 1);
}

TEST(CivilDates, RoundTripAndWeekdays) {
    // The range takes in 1900, 2100, 2200 and 2300, which have no 29 February, and 2000 and 2400,
    // which do. ASSERT stops at the first bad day instead of reporting thousands.
    for (DayNumber d = day_number(1899, 12, 25); d < day_number(2401, 1, 10); ++d) {
        const CivilDate c = civil_date(d);
        ASSERT_EQ(day_number(c.year, c.month, c.day), d);
        ASSERT_LE(c.day, days_in_month(c.year, c.month));
    }
    // Weekdays count from Sunday as 0.
    struct Case { int y, m, d, weekday; } cases[] = {
        {1970, 1, 1, 4}, {2000, 2, 29, 2}, {2026, 12, 20, 0}, {2100, 3, 1, 1}, {1900, 2, 28, 3},
    };
    for (const Case& c : cases) EXPECT_EQ(weekday_of(day_number(c.y, c.m, c.d)), c.weekday) << c.y;
    EXPECT_FALSE(is_leap_year(2100));
    EXPECT_TRUE(is_leap_year(2000));
    EXPECT_EQ(days_in_month(2028, 2), 29);
}

// Today is Sunday 20 December 2026.
TEST(EventPlan, FirstOccurrenceAndRule) {
    struct Case {
        const char* body;
        const char* dtstart;
        const char* rrule;
        const char* dtend;
    } cases[] = {
        {"12/20,x", "DTSTART;VALUE=DATE:20261220", "RRULE:FREQ=YEARLY", ""},
        {"12/19,x", "DTSTART;VALUE=DATE:20271219", "RRULE:FREQ=YEARLY", ""},
        {"2/29,x", "DTSTART;VALUE=DATE:20280229", "RRULE:FREQ=YEARLY", ""},
        {"*月/,x", "DTSTART;VALUE=DATE:20261221", "RRULE:FREQ=WEEKLY;BYDAY=MO", ""},
        {"*日/1,x", "DTSTART;VALUE=DATE:20261220", "RRULE:FREQ=MONTHLY;BYDAY=1SU,3SU", ""},
        {"*日/2,x", "DTSTART;VALUE=DATE:20261227", "RRULE:FREQ=MONTHLY;BYDAY=2SU,4SU", ""},
        {"**/31,x", "DTSTART;VALUE=DATE:20261231", "RRULE:FREQ=MONTHLY;BYMONTHDAY=31", ""},
        {"*2/31,x", "DTSTART;VALUE=DATE:20261231", "RRULE:FREQ=YEARLY;BYMONTHDAY=31;BYMONTH=2,4,6,8,10,12", ""},
        {"*1/20,x", "DTSTART;VALUE=DATE:20270120", "RRULE:FREQ=YEARLY;BYMONTHDAY=20;BYMONTH=1,3,5,7,9,11", ""},
        {"*5/30,x", "DTSTART;VALUE=DATE:20270530", "RRULE:FREQ=YEARLY;BYMONTHDAY=30;BYMONTH=2,5,8,11", ""},
        {"*6/20,x", "DTSTART;VALUE=DATE:20261220", "RRULE:FREQ=YEARLY;BYMONTHDAY=20;BYMONTH=3,6,9,12", ""},
        // Programmes: the start on its own day, past midnight, unknown end, unknown time.
        {"日,21:00-21:54,t,n", "DTSTART:20261220T210000", "RRULE:FREQ=WEEKLY;BYDAY=SU", "DTEND:20261220T215400"},
        {"日,23:30-0:30,t,", "DTSTART:20261220T233000", "RRULE:FREQ=WEEKLY;BYDAY=SU", "DTEND:20261221T003000"},
        {"日,25:00-25:30,t,", "DTSTART:20261221T010000", "RRULE:FREQ=WEEKLY;BYDAY=MO", "DTEND:20261221T013000"},
        {"月,-1:30-0:30,t,", "DTSTART:20261220T233000", "RRULE:FREQ=WEEKLY;BYDAY=SU", "DTEND:20261221T003000"},
        {"日,23:00-0:00,t,", "DTSTART:20261220T230000", "RRULE:FREQ=WEEKLY;BYDAY=SU", ""},
        // An end equal to the start: on for its minute, as the viewer shows it.
        {"日,21:00-21:00,t,", "DTSTART:20261220T210000", "RRULE:FREQ=WEEKLY;BYDAY=SU", "DTEND:20261220T210100"},
        {"日,99:99-1:00,t,", "DTSTART:20261224T043900", "RRULE:FREQ=WEEKLY;BYDAY=TH", ""},
        {"日,?\?:?\?-?\?:?\?,t,", "DTSTART;VALUE=DATE:20261220", "RRULE:FREQ=WEEKLY;BYDAY=SU", ""},
        {"12/31,24:00-24:30,t,", "DTSTART:20270101T000000", "RRULE:FREQ=YEARLY", "DTEND:20270101T003000"},
        {"2/28,24:30-25:00,t,", "DTSTART:20270301T003000", "RRULE:FREQ=YEARLY;BYYEARDAY=60", "DTEND:20270301T010000"},
        {"3/1,-1:00-0:30,t,", "DTSTART:20270228T230000", "RRULE:FREQ=YEARLY;BYYEARDAY=-307", "DTEND:20270301T003000"},
        {"2/29,25:00-26:00,t,", "DTSTART:20280301T010000", "RRULE:FREQ=YEARLY;BYMONTHDAY=1;BYYEARDAY=61",
         "DTEND:20280301T020000"},
        {"12/20,?\?:?\?-?\?:?\?,t,", "DTSTART;VALUE=DATE:20261220", "RRULE:FREQ=YEARLY", ""},
    };
    for (const Case& c : cases) {
        const std::string event = event_of(c.body);
        SCOPED_TRACE(c.body);
        EXPECT_EQ(line_of(event, "DTSTART"), c.dtstart);
        EXPECT_EQ(line_of(event, "RRULE"), c.rrule);
        EXPECT_EQ(line_of(event, "DTEND"), c.dtend);
    }
}

TEST(EventPlan, LinesThatNeverApplyHaveNoEvent) {
    for (const char* body : {"2/30,x", "4/31,x", "13/1,x", "0/5,x", "-12/25,x", "12/25", "*月/3,x",
                             "*3/1,x", "**/32,x", "**/0,x", "*月x/,x", "*1/5", "月,021:00-22:00,t,",
                             "月,21:00-22:00,t", "月,x", "#1/1,x", ""}) {
        EXPECT_EQ(event_of(body), "(none)") << body;
    }
    // Once past 2096, the next 29 February is eight years away.
    EXPECT_EQ(line_of(event_of("2/29,x", day_number(2097, 3, 1)), "DTSTART"), "DTSTART;VALUE=DATE:21040229");
}

// Every date with every start hour that moves a dated programme to another day: the
// rule, read back and expanded by libical's own iterator over a century that holds a
// leap year's absence (2100), gives exactly the listed dates moved by those days.
// 29 February is left to the calendar comparison: its rules join BYYEARDAY with
// BYMONTHDAY, which libical 3.0's iterator does not expand.
TEST(EventPlan, ShiftedDatedProgrammesKeepTheirDays) {
    // The days are the start hour divided by 24, rounded down: 99:00 is four days and three hours,
    // and -1:00 falls on the day before.
    struct Shift { const char* time; int days; } shifts[] = {
        {"-1:00-0:00", -1}, {"24:00-1:00", 1}, {"48:00-1:00", 2}, {"72:00-1:00", 3}, {"99:00-1:00", 4},
    };
    const DayNumber today = day_number(2026, 12, 20);
    const DayNumber until = day_number(2130, 1, 1);
    for (int month = 1; month <= 12; ++month) {
        // 2027 is a common year, so February stops at 28.
        for (int day = 1; day <= days_in_month(2027, month); ++day) {
            for (const Shift& s : shifts) {
                const std::string body = std::to_string(month) + "/" + std::to_string(day) + "," + s.time + ",t,";
                SCOPED_TRACE(body);
                std::string event = event_of(body);
                ASSERT_NE(event, "(none)");
                icalcomponent* c = icalparser_parse_string(event.c_str());
                ASSERT_NE(c, nullptr);
                const icaltimetype start = icalcomponent_get_dtstart(c);
                icalproperty* rrule = icalcomponent_get_first_property(c, ICAL_RRULE_PROPERTY);
                icalrecur_iterator* it = icalrecur_iterator_new(icalproperty_get_rrule(rrule), start);
                std::set<DayNumber> got;
                for (icaltimetype t = icalrecur_iterator_next(it); !icaltime_is_null_time(t);
                     t = icalrecur_iterator_next(it)) {
                    const DayNumber d = day_number(t.year, t.month, t.day);
                    // The rule has no end of its own, so the expansion is cut here.
                    if (d >= until) break;
                    got.insert(d);
                }
                // Freed before the comparison, since a failing ASSERT leaves the test at once.
                icalrecur_iterator_free(it);
                icalcomponent_free(c);
                std::set<DayNumber> expected;
                // 2130 is needed although the days stop before it: 1/1 with -1:00 starts on 31
                // December 2129.
                for (int y = 2026; y < 2131; ++y) {
                    if (day > days_in_month(y, month)) continue;
                    const DayNumber d = day_number(y, month, day) + s.days;
                    // The moved day is what counts against today: 12/19 with 24:00 starts on 12/20
                    // and is expected this year, while 12/20 with -1:00 is first expected in 2027.
                    if (d >= today && d < until) {
                        expected.insert(d);
                    }
                }
                ASSERT_EQ(got, expected);
            }
        }
    }
}

}  // namespace
}  // namespace kalvio::kvical
