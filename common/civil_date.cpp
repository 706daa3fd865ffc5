#include "common/civil_date.h"

namespace kalvio {

// After the well-known days-from-civil arithmetic, in eras of 400 years.
DayNumber day_number(int year, int month, int day) {
    const DayNumber y = static_cast<DayNumber>(year) - (month <= 2);
    const DayNumber era = (y >= 0 ? y : y - 399) / 400;
    const DayNumber yoe = y - era * 400;
    const DayNumber doy = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const DayNumber doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

CivilDate civil_date(DayNumber days) {
    const DayNumber z = days + 719468;
    const DayNumber era = (z >= 0 ? z : z - 146096) / 146097;
    const DayNumber doe = z - era * 146097;
    const DayNumber yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const DayNumber doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const DayNumber mp = (5 * doy + 2) / 153;
    const int day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    return {static_cast<int>(yoe + era * 400 + (month <= 2)), month, day};
}

}  // namespace kalvio
