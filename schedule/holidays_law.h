// The national holidays of the law, as in force on a given date.
#pragma once

namespace kalvio {

// The holiday's name on that date (year, month 1-12, day 1-31), or nullptr when the
// date is no holiday. A pure function of the date: a substitute holiday or a day
// between two holidays is found from the neighbouring dates themselves.
const char* law_holiday_name(int year, int month, int mday);

}  // namespace kalvio
