// The day heading: the countdown word, the date, the weekday and today's clock, and
// the name line of a holiday or named day.
#pragma once

#include <string>

namespace kalvio {

struct ViewerRun;

// Prints the heading of the day at DayCursor (day_number as list_day takes it), then
// the name line when DayCursor.day_kind marks the day; the name is in scratch_buf.
void print_heading(ViewerRun& run, int day_number);

// The heading's countdown word for a day number: "きのう" ... "しあさって", then days,
// weeks, months or years after today.
std::string countdown_word(int day_number);

}  // namespace kalvio
