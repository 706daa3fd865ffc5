// The calendar's text: the VCALENDAR around the events, and each VEVENT on its own,
// every line folded here and every value other than text made by libical, so that events are written as they are read and no calendar is
// held in memory whole.
#pragma once

#include <ctime>
#include <string>

#include "kvical/event_plan.h"

namespace kalvio::kvical {

// What an event carries besides its plan, in UTF-8.
struct EventTexts {
    std::string uid;
    std::string summary;
    std::string description;  // empty: none
    std::string category;     // empty: none
    bool highlighted = false;
};

// The calendar's lines before its first event (`head`) and after its last (`tail`).
// False when libical could not make them (no memory).
bool calendar_frame(std::string& head, std::string& tail);

// One VEVENT, stamped with `stamp` (the run's moment). False when libical failed.
bool event_text(const EventPlan& plan, const EventTexts& texts, std::time_t stamp, std::string& out);

}  // namespace kalvio::kvical
