#include "merge/passes.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>

#include <sys/types.h>

#include "common/cp932_convert.h"
#include "common/sjis.h"
#include "common/stop_signal.h"
#include "merge/texts.h"
#include "schedule/merge_view.h"

namespace kalvio {

namespace {

// Text from the files as message text: CP932 on its way to the screen, whatever the
// files hold; the files keep their bytes.
std::string message_text(const MergeRun& run, std::string_view text) {
    return run.utf8 ? utf8_to_cp932(text) : std::string(text);
}

void say_label_name(MergeRun& run, std::string_view label_line) {
    say(run, label_name(message_text(run, label_line)));
    say(run, "\n");
}

void warn_unmatched_deletion(MergeRun& run, std::string_view deletion) {
    std::string text(merge_texts::unmatched_deletion);
    text += message_text(run, deletion);
    text += '\n';
    warn(run, text);
}

bool write_label_heading(MergeRun& run, std::string_view label_line) {
    return write_line(run, "") && write_line(run, label_line) && write_line(run, "");
}

bool check_entry_limit(MergeRun& run, int count) {
    if (count < EntryStore::max_entries) return true;
    set_failure(run, Failure::entry_limit, 0);
    return false;
}

// Adds one gathered line as the next entry.
bool add_entry(MergeRun& run, int& count, std::string_view line) {
    run.entry_order[count] = static_cast<std::int16_t>(count);
    if (!run.store.write_entry(count, line)) {
        set_failure(run, Failure::write, errno);
        return false;
    }
    ++count;
    return check_entry_limit(run, count);
}

// The lines of the file a label pass walks. Gathering a label's entries reads one
// line too many, the next label line: it is put back and read again as the next line.
class LabelLines {
public:
    explicit LabelLines(Slot slot) : slot_(slot) {}

    // The line put back, if there is one, else the next line of the file; the view
    // lasts until the next call.
    LineStatus next(MergeRun& run, std::string_view& line) {
        if (!held_) return read_line(run, slot_, line);
        held_ = false;
        line = held_line_;
        return LineStatus::line;
    }
    void put_back(std::string_view line) {
        held_line_.assign(line);
        held_ = true;
    }
    Slot slot() const { return slot_; }

private:
    Slot slot_;
    std::string held_line_;
    bool held_ = false;
};

enum class Stop { label_line, end, failed };

// Gathers entries from `slot` up to its end or its next label line, which is put
// back into `lines` when they are given.
Stop gather(MergeRun& run, Slot slot, int& count, LabelLines* lines) {
    std::string_view line;
    for (;;) {
        switch (read_line(run, slot, line)) {
        case LineStatus::failed: return Stop::failed;
        case LineStatus::end: return Stop::end;
        case LineStatus::line:
            if (is_label_line(line)) {
                if (lines) lines->put_back(line);
                return Stop::label_line;
            }
            if (!add_entry(run, count, line)) return Stop::failed;
        }
    }
}

// The addition file's entries of current_label (addition_copy stands just after
// its label line, or at its end), then the data file's up to its next label line.
Stop collect_existing_label(MergeRun& run, LabelLines& data_lines) {
    run.store.clear();
    int count = 0;
    if (gather(run, Slot::addition, count, nullptr) == Stop::failed) return Stop::failed;
    const Stop stop = gather(run, data_lines.slot(), count, &data_lines);
    if (stop == Stop::failed || !finish_label(run, count)) return Stop::failed;
    return stop;
}

Stop collect_new_label(MergeRun& run, LabelLines& addition_lines) {
    run.store.clear();
    int count = 0;
    const Stop stop = gather(run, addition_lines.slot(), count, &addition_lines);
    if (stop == Stop::failed || !finish_label(run, count)) return Stop::failed;
    return stop;
}

// Moves addition_copy to just after the first line equal to current_label, or to
// its end. `found` tells which. The copy pass noted where each label line ends, so
// this is one seek, not a scan from the top for every label of the data file.
bool find_in_addition(MergeRun& run, bool& found) {
    const auto at = run.addition_labels.find(run.current_label);
    found = at != run.addition_labels.end();
    TextSlot& slot = run.file_slots[Slot::addition];
    const std::uint64_t offset = found ? at->second : run.addition_copy_size;
    if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max()) ||
        fseeko(slot.file.get(), static_cast<off_t>(offset), SEEK_SET) != 0) {
        set_failure(run, Failure::read, errno);
        return false;
    }
    slot.reader.emplace(slot.file.get());  // addition_copy is plain text: no decoder
    return true;
}

// Every long loop over a label's entries (the sort, duplicates, deletion lines)
// fetches them here, so this is where a signal that asks to stop is noticed.
bool fetch(MergeRun& run, int n, std::string& buf, std::string_view& text) {
    if (stop_pending()) {
        run.failure = Failure::interrupted;
        return false;
    }
    if (run.store.read_entry(n, buf, text)) return true;
    set_failure(run, Failure::read, errno);
    return false;
}

void drop_duplicates(MergeRun& run, int n) {
    auto& order = run.entry_order;
    for (int k = n - 1; k >= 1; --k) {
        if (order[k] < 0 || order[k - 1] < 0) continue;
        if (compare_entries(run, order[k], order[k - 1]) != 0) continue;
        const int entry = order[k];
        order[k] = -1;
        if (!run.options.difference) continue;
        // Every copy of a repeated key goes, the one kept in merge mode included.
        for (int m = k - 1; m >= 0; --m) {
            if (order[m] >= 0 && compare_entries(run, order[m], entry) != 0) break;
            order[m] = -1;
        }
    }
}

bool apply_deletion_lines(MergeRun& run, int n) {
    auto& order = run.entry_order;
    for (int k = 0; k < n; ++k) {
        if (order[k] < 0) continue;
        std::string_view deletion;
        if (!fetch(run, order[k], run.compare_buf_a, deletion)) return false;
        if (deletion.empty() || deletion[0] != '-') continue;
        const std::string_view target = deletion.substr(1);
        bool removed = false;
        for (int m = k + 1; m < n; ++m) {
            if (order[m] < 0) continue;
            std::string_view entry;
            if (!fetch(run, order[m], run.compare_buf_b, entry)) return false;
            if (entry == target) {
                order[m] = -1;
                removed = true;
            }
        }
        if (!removed) warn_unmatched_deletion(run, deletion);
        order[k] = -1;
    }
    return true;
}

}  // namespace

int compare_entries(MergeRun& run, int a, int b) {
    if (run.failure != Failure::none) return 0;
    // A sort of a label built to be slow may compare for a long time, mostly without
    // fetching an entry.
    if (stop_pending()) {
        run.failure = Failure::interrupted;
        return 0;
    }
    if (run.key_prefixes_ready) {
        const MergeRun::KeyPrefix& pa = run.key_prefixes[static_cast<std::size_t>(a)];
        const MergeRun::KeyPrefix& pb = run.key_prefixes[static_cast<std::size_t>(b)];
        if (pa.bytes != pb.bytes) return pa.bytes < pb.bytes ? -1 : 1;
        // Equal padded prefixes of keys no longer than them: the shorter key is first.
        if (pa.size <= 8 && pb.size <= 8) return pa.size == pb.size ? 0 : (pa.size < pb.size ? -1 : 1);
    }
    std::string_view text_a, text_b;
    if (!fetch(run, a, run.compare_buf_a, text_a) || !fetch(run, b, run.compare_buf_b, text_b)) return 0;
    return compare_keys(key_parts(text_a, run.utf8), key_parts(text_b, run.utf8));
}

namespace {

// The key's first eight bytes, big-endian and zero-padded, and its size.
MergeRun::KeyPrefix key_prefix(const KeyParts& key) {
    MergeRun::KeyPrefix prefix;
    prefix.size = key.size();
    int shift = 56;
    const std::string_view parts[2] = {std::string_view(key.head, std::min<std::size_t>(key.head_size, 2)),
                                       key.rest};
    for (std::string_view part : parts) {
        for (std::size_t i = 0; i < part.size() && shift >= 0; ++i, shift -= 8) {
            prefix.bytes |= std::uint64_t{static_cast<unsigned char>(part[i])} << shift;
        }
    }
    return prefix;
}

void quicksort(MergeRun& run, int lo, int hi) {
    auto& order = run.entry_order;
    do {
        const int pivot = order[(lo + hi) / 2];
        int i = lo, j = hi;
        for (;;) {
            while (compare_entries(run, order[i], pivot) < 0) ++i;
            while (compare_entries(run, order[j], pivot) > 0) --j;
            if (j < i) break;
            std::swap(order[i], order[j]);
            ++i;
            --j;
            if (j < i) break;
        }
        // The smaller part nests, the larger one loops, so nesting stays shallow.
        if (j - lo < hi - i) {
            if (lo < j) quicksort(run, lo, j);
            lo = i;
        } else {
            if (i < hi) quicksort(run, i, hi);
            hi = j;
        }
    } while (lo < hi);
}

}  // namespace

void sort_entries(MergeRun& run, int lo, int hi) {
    run.key_prefixes_ready = false;
    for (int k = lo; k <= hi; ++k) {
        const int entry = run.entry_order[static_cast<std::size_t>(k)];
        std::string_view text;
        if (!fetch(run, entry, run.compare_buf_a, text)) return;
        run.key_prefixes[static_cast<std::size_t>(entry)] = key_prefix(key_parts(text, run.utf8));
    }
    run.key_prefixes_ready = true;
    quicksort(run, lo, hi);
}

bool finish_label(MergeRun& run, int n) {
    if (n == 0) return true;
    sort_entries(run, 0, n - 1);
    if (run.failure != Failure::none) return false;
    drop_duplicates(run, n);
    run.key_prefixes_ready = false;  // the store's entries change with the next label
    if (run.failure != Failure::none) return false;
    if (!apply_deletion_lines(run, n)) return false;
    for (int k = 0; k < n; ++k) {
        if (run.entry_order[k] < 0) continue;
        std::string_view entry;
        if (!fetch(run, run.entry_order[k], run.fetch_buf, entry) || !write_line(run, entry)) return false;
    }
    return true;
}

bool copy_pass(MergeRun& run, Slot from) {
    std::string_view line;
    std::uint64_t written = 0;  // bytes of the copy so far: each line and its CR LF
    bool in_labels = false;     // a label line has come: the header pass stops before it
    for (;;) {
        switch (read_line(run, from, line)) {
        case LineStatus::failed: return false;
        case LineStatus::end:
            if (from == Slot::addition) run.addition_copy_size = written;
            return true;
        case LineStatus::line:
            if (line.empty()) break;
            if (line[0] == '#') {
                // Only the header's comments reach the output; the run says how many
                // of the user's own it leaves out.
                if (in_labels && from == Slot::data) ++run.comments_left_out;
                break;
            }
            if (is_label_line(line)) in_labels = true;
            if (!write_line(run, line)) return false;
            written += line.size() + 2;
            if (from == Slot::addition && is_label_line(line)) run.addition_labels.emplace(line, written);
        }
    }
}

bool header_pass(MergeRun& run, Slot from) {
    if (!rewind_slot(run, from)) return false;
    std::string_view line;
    for (;;) {
        switch (read_line(run, from, line)) {
        case LineStatus::failed: return false;
        case LineStatus::end: return true;
        case LineStatus::line:
            if (is_label_line(line)) return true;
            if (!line.empty() && !write_line(run, line)) return false;
        }
    }
}

bool existing_label_pass(MergeRun& run) {
    LabelLines lines(Slot::data);
    std::string_view line;
    // The header lines were written by the header pass.
    for (;;) {
        const LineStatus status = lines.next(run, line);
        if (status == LineStatus::failed) return false;
        if (status == LineStatus::end) return true;
        if (is_label_line(line)) break;
    }
    lines.put_back(line);
    for (;;) {
        const LineStatus status = lines.next(run, line);
        if (status == LineStatus::failed) return false;
        if (status == LineStatus::end) return true;
        if (!is_label_line(line)) {
            // An entry of a label that is not rebuilt keeps its place.
            if (!write_line(run, line)) return false;
            continue;
        }
        run.current_label.assign(line);
        if (!write_label_heading(run, run.current_label)) return false;
        run.known_labels.push_back(run.current_label);
        run.known_label_set.insert(run.current_label);
        bool found = false;
        if (!find_in_addition(run, found)) return false;
        if (found || run.options.sort_all) {
            say_label_name(run, run.current_label);
            switch (collect_existing_label(run, lines)) {
            case Stop::failed: return false;
            case Stop::end: return true;
            case Stop::label_line: break;
            }
        }
        if (!rewind_slot(run, Slot::addition)) return false;
    }
}

bool new_label_pass(MergeRun& run) {
    if (!rewind_slot(run, Slot::addition)) return false;
    LabelLines lines(Slot::addition);
    std::string_view line;
    for (;;) {
        const LineStatus status = lines.next(run, line);
        if (status == LineStatus::failed) return false;
        if (status == LineStatus::end) return true;
        // Header lines, and labels the data file has with their entries, are passed over.
        if (!is_label_line(line)) continue;
        if (run.known_label_set.count(std::string(line))) continue;
        if (!write_label_heading(run, line)) return false;
        say_label_name(run, line);
        switch (collect_new_label(run, lines)) {
        case Stop::failed: return false;
        case Stop::end: return true;
        case Stop::label_line: break;
        }
    }
}

}  // namespace kalvio
