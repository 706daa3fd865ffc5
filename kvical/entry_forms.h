// The form of one entry line's body, read by the rules the viewer lists it by: which
// days it may apply on and what it shows, without reference to any one day.
#pragma once

#include <cstdint>
#include <string_view>

namespace kalvio::kvical {

// "hh:mm-hh:mm,title,note" as a programme line holds it, the numbers as read.
struct ProgrammeFields {
    std::int16_t start_hour = 0, start_minute = 0, end_hour = 0, end_minute = 0;
    std::string_view title;
    std::string_view note;

    // All four numbers add up to 0: the time is unknown ("??:??").
    bool time_unknown() const { return start_hour + start_minute + end_hour + end_minute == 0; }
    // The end adds up to 0: it is unknown.
    bool end_unknown() const { return end_hour + end_minute == 0; }
    int start_minutes() const { return start_hour * 60 + start_minute; }
    int end_minutes() const { return end_hour * 60 + end_minute; }
};

struct EntryForm {
    enum class Kind {
        never,             // applies on no day
        weekly_programme,  // weekday "," times: every week on `weekday`
        star_weekday,      // "*" weekday "/" K: `weekday` in the weeks K names
        star_month_day,    // "*" class "/" day: `month_day` of the months `month_class` names
        dated,             // month "/" day: every year on `month`/`month_day`
        dated_programme,   // a dated entry whose text is a time range with title
    };
    Kind kind = Kind::never;
    int weekday = 0;       // 0 Sunday
    int week_field = 0;    // K: 0 every week, 1 first and third, 2 second and fourth
    char month_class = 0;  // '*' every month, '1' odd, '2' even, '4' '5' '6' by month % 3
    int month = 0;
    int month_day = 0;
    std::string_view text;     // an entry's text as shown (colour class removed)
    ProgrammeFields programme;  // weekly and dated programmes
};

// Reads the body of an entry line (what follows the highlight marker). The views point
// into `body`, a C string, which must outlive the result.
EntryForm read_entry_form(const char* body);

// An entry text as the listing shows it: a leading "!" and the colour class character
// after it are not shown.
std::string_view shown_entry_text(const char* text);

}  // namespace kalvio::kvical
