// Reads a calendar from standard input with libical and prints, for each event, a line
// of its SUMMARY, DESCRIPTION and categories, separated by 1Fh, the categories by 1Eh,
// as read_back.py prints them. Status 1 when libical finds an error in the calendar.
#include <libical/ical.h>

#include <iostream>
#include <iterator>
#include <string>

int main() {
    const std::string ics((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
    icalcomponent* calendar = icalparser_parse_string(ics.c_str());
    if (!calendar) return 1;
    const int errors = icalcomponent_count_errors(calendar);
    for (icalcomponent* e = icalcomponent_get_first_component(calendar, ICAL_VEVENT_COMPONENT); e;
         e = icalcomponent_get_next_component(calendar, ICAL_VEVENT_COMPONENT)) {
        const char* summary = icalcomponent_get_summary(e);
        const char* description = icalcomponent_get_description(e);
        std::cout << (summary ? summary : "") << '\x1f' << (description ? description : "") << '\x1f';
        bool first = true;
        for (icalproperty* p = icalcomponent_get_first_property(e, ICAL_CATEGORIES_PROPERTY); p;
             p = icalcomponent_get_next_property(e, ICAL_CATEGORIES_PROPERTY)) {
            std::cout << (first ? "" : "\x1e") << icalproperty_get_categories(p);
            first = false;
        }
        std::cout << '\n';
    }
    icalcomponent_free(calendar);
    return errors == 0 ? 0 : 1;
}
