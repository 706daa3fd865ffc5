// Reading the schedule's programmes of today and tomorrow into reminders, with the
// viewer's classifier, field splitter, label hiding and local-time rules.
#include "kvnotify/reminders.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <tuple>

#include "schedule/labels.h"
#include "schedule/lines.h"
#include "schedule/local_time_posix.h"

namespace kalvio::notify {

namespace {

// One of the listed days: its date's fields and its broken-down time, as the
// viewer's listing of that day has them.
struct ListedDay {
    bool exists = false;  // false: the zone skipped the date
    std::tm tm{};
};

ListedDay listed_day(std::time_t now, int days) {
    ListedDay day;
    const std::optional<std::time_t> moment = day_from_today(now, days);
    if (moment && localtime_r(&*moment, &day.tm)) day.exists = true;
    return day;
}

// The programme text of `line` on `day`, or nullptr: a weekday programme on its
// weekday, a dated entry on its date (a dated programme when its text splits so).
const char* programme_on(const DataLine& line, const std::tm& day) {
    if (line.kind == LineKind::weekday_programme) return line.weekday == day.tm_wday ? line.text : nullptr;
    if (line.kind == LineKind::dated_entry && line.month == day.tm_mon + 1 && line.day == day.tm_mday) {
        return line.text;
    }
    return nullptr;
}

bool earlier(const Reminder& a, const Reminder& b) { return std::tie(a.due, a.order) < std::tie(b.due, b.order); }

// The earliest reminders of a read, as a heap whose top is the latest kept.
class EarliestKept {
public:
    EarliestKept(const ReadSettings& settings, ReminderList& list) : settings_(settings), list_(list) {}

    // Whether a reminder due at `due` in `order` could still be kept; when not, it
    // is counted as left out.
    bool may_keep(std::time_t due, std::uint64_t order) {
        if (heap_.size() < settings_.kept_at_most) return true;
        const Reminder& latest = heap_.front();
        if (std::tie(due, order) < std::tie(latest.due, latest.order)) return true;
        leave_out(due);
        return false;
    }

    void keep(Reminder reminder) {
        text_bytes_ += reminder.summary.size() + reminder.note.size();
        heap_.push_back(std::move(reminder));
        std::push_heap(heap_.begin(), heap_.end(), earlier);
        // The earliest one is always kept, however long its texts.
        while (heap_.size() > settings_.kept_at_most ||
               (text_bytes_ > settings_.text_bytes_at_most && heap_.size() > 1)) {
            std::pop_heap(heap_.begin(), heap_.end(), earlier);
            text_bytes_ -= heap_.back().summary.size() + heap_.back().note.size();
            leave_out(heap_.back().due);
            heap_.pop_back();
        }
    }

    void finish() {
        std::sort_heap(heap_.begin(), heap_.end(), earlier);
        for (Reminder& r : heap_) list_.pending.push_back(std::move(r));
        heap_.clear();
    }

private:
    void leave_out(std::time_t due) {
        if (list_.complete || due < list_.complete_until) list_.complete_until = due;
        list_.complete = false;
    }

    const ReadSettings& settings_;
    ReminderList& list_;
    std::vector<Reminder> heap_;
    std::size_t text_bytes_ = 0;
};

}  // namespace

std::string programme_summary(int start_hour, int start_minute, std::string_view title) {
    std::string summary;
    append_start_time(summary, start_hour, start_minute);
    summary += "～ ";
    summary += title;
    return summary;
}

std::uint64_t reminder_key(const Reminder& reminder) {
    // FNV-1a over the start and both texts, the texts kept apart by a NUL, which
    // neither holds.
    std::uint64_t hash = 0xcbf29ce484222325u;
    const auto mix = [&hash](std::string_view bytes) {
        for (unsigned char c : bytes) {
            hash ^= c;
            hash *= 0x100000001b3u;
        }
    };
    const long long start = reminder.start;
    mix(std::string_view(reinterpret_cast<const char*>(&start), sizeof start));
    mix(reminder.summary);
    mix(std::string_view("\0", 1));
    mix(reminder.note);
    return hash;
}

bool Announced::contains(const Reminder& reminder) const {
    const auto found = keys_.find(reminder_key(reminder));
    return found != keys_.end() && found->second == reminder.start;
}

void Announced::add(const Reminder& reminder) { keys_[reminder_key(reminder)] = reminder.start; }

void Announced::forget_before(std::time_t moment) {
    std::erase_if(keys_, [moment](const auto& entry) { return entry.second < moment; });
}

LineReader::Status read_reminders(LineReader& lines, const ReadSettings& settings, std::time_t now,
                                  const Announced& announced, ReminderList& list) {
    list = ReminderList{};
    const ListedDay days[2] = {listed_day(now, 0), listed_day(now, 1)};
    SteadyOffset steady;  // most programmes share the day's UTC offset
    EarliestKept kept(settings, list);
    bool hidden = false;
    std::uint64_t line_number = 0;
    std::string_view line;
    LineReader::Status status;
    while ((status = lines.next(line)) == LineReader::Status::line) {
        ++line_number;
        const DataLine data = classify_line(line.data());
        if (data.kind == LineKind::label || data.kind == LineKind::label_end) {
            // A group without heading can't be hidden.
            hidden = label_group(data, settings.hidden_labels) == LabelGroup::hidden;
            continue;
        }
        if (hidden) continue;
        for (int d = 0; d < 2; ++d) {
            if (!days[d].exists) continue;
            const char* text = programme_on(data, days[d].tm);
            ProgrammeFields f;
            if (!text || split_programme(text, f) != DropReason::none) continue;
            if (time_unknown(f)) continue;
            std::tm wall = days[d].tm;
            wall.tm_hour = f.start_hour;
            wall.tm_min = f.start_minute;
            wall.tm_sec = 0;
            const std::optional<std::time_t> start = wall_clock_moment(wall, &steady);
            if (!start || *start < now) continue;
            const std::time_t due = *start - static_cast<std::time_t>(settings.minutes_before) * 60;
            const std::uint64_t order = (static_cast<std::uint64_t>(d) << 56) | line_number;
            if (!kept.may_keep(due, order)) continue;
            Reminder r;
            r.start = *start;
            r.due = due;
            r.summary = programme_summary(f.start_hour, f.start_minute, f.title);
            r.note = f.note;
            r.order = order;
            if (!announced.contains(r)) kept.keep(std::move(r));
        }
    }
    kept.finish();
    return status;
}

void take_due(ReminderList& list, std::time_t now, Announced& announced, std::deque<Reminder>& ready) {
    while (!list.pending.empty() && list.pending.front().due <= now) {
        Reminder r = std::move(list.pending.front());
        list.pending.pop_front();
        if (r.start < now || announced.contains(r)) continue;
        announced.add(r);
        ready.push_back(std::move(r));
    }
}

}  // namespace kalvio::notify
