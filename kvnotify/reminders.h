// The reminders of a schedule: every programme of today and tomorrow, as the viewer
// lists them, with the moment it is to be announced; and which have been announced.
// Plain computation over an open file and a clock value: no other OS call.
#pragma once

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/text_lines.h"

namespace kalvio::notify {

struct Reminder {
    std::time_t start = 0;  // the programme's first second
    std::time_t due = 0;    // start less the minutes before it
    std::string summary;    // CP932: "21:00～ ドラマ", the time and title as the viewer writes them
    std::string note;       // CP932
    std::uint64_t order = 0;  // among the reminders of one read, by day and file order
};

// The summary of a programme as the viewer's programme line begins: the start time
// ("%2d:%02d"), "～", a blank and the title.
std::string programme_summary(int start_hour, int start_minute, std::string_view title);

// What a reminder is known by across reads: its start and texts, so that a programme
// keeps its identity when lines around it move.
std::uint64_t reminder_key(const Reminder& reminder);

// The reminders announced so far, kept for a day after their start, so
// that no read and no clock set back announces one again.
class Announced {
public:
    bool contains(const Reminder& reminder) const;
    void add(const Reminder& reminder);
    void forget_before(std::time_t moment);  // those whose start lies before `moment`
    std::size_t size() const { return keys_.size(); }

private:
    std::unordered_map<std::uint64_t, std::time_t> keys_;  // reminder_key: start
};

// The reminders of one read, earliest due first. Memory stays bounded whatever the
// schedule: only the earliest ones are kept, up to `kept_at_most` and about
// `text_bytes_at_most` of text; `complete_until` then tells from when on some were
// left out, so that the file is read again then.
struct ReminderList {
    std::deque<Reminder> pending;
    bool complete = true;
    std::time_t complete_until = 0;  // when not complete: the earliest due left out
};

struct ReadSettings {
    int minutes_before = 5;
    std::string hidden_labels;  // -n: CP932 label keys
    std::size_t kept_at_most = 1024;
    std::size_t text_bytes_at_most = 256 * 1024;
};

// Reads the schedule from `lines` for the days of `now`: the programmes of today and
// tomorrow, weekly and dated, of labels not hidden, with a known start time that is
// not before `now`, and not yet announced. Returns the reader's last status (an
// error stops the read).
LineReader::Status read_reminders(LineReader& lines, const ReadSettings& settings, std::time_t now,
                                  const Announced& announced, ReminderList& list);

// Moves the reminders whose due moment has come at `now` from `list` to `ready`,
// marking them announced. One whose programme has started by now (a clock moved
// past it, a wake-up after the start) is dropped unannounced: a later read finds
// it again only when the clock has been set back before its start.
void take_due(ReminderList& list, std::time_t now, Announced& announced, std::deque<Reminder>& ready);

}  // namespace kalvio::notify
