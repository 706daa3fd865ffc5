#include "merge/run_messages.h"

#include <new>

#include "common/stop_signal.h"
#include "merge/texts.h"

namespace kalvio {

namespace t = merge_texts;

void complain(MergeRun& run, std::string_view text) { warn(run, text); }

void warn(MergeRun& run, const NamedMessage& message) {
    warn(run, std::string_view());
    message.write(run.err);
}

void complain_name(MergeRun& run, std::string_view name) {
    warn(run, std::string_view());
    write_as_typed(run.err, name);
}

void say_name(MergeRun& run, std::string_view name) { write_as_typed(run.out, name); }

void complain_reason(MergeRun& run, int reason) {
    if (reason != 0) complain(run, reason_suffix(reason));
    complain(run, "\n");
}

void say_usage(std::FILE* to, const MergeRun& run) {
    auto put = [to](std::string_view text) { std::fwrite(text.data(), 1, text.size(), to); };
    for (std::string_view line : t::usage_head) put(line);
    put(t::usage_default_before);
    write_as_typed(to, run.default_data);
    put(t::usage_default_after);
    for (std::string_view line : t::usage_tail) put(line);
}

void print_merge_usage(MergeRun& run) {
    complain(run, {});
    say_usage(run.err, run);
}

int fail(MergeRun& run) {
    // A read or write that a signal cut short failed for the signal's sake, not
    // the file's: the run ends as interrupted, without a message about the data.
    if (stop_pending()) run.failure = Failure::interrupted;
    switch (run.failure) {
    case Failure::write:
        complain(run, t::write_failure);
        complain_reason(run, run.failure_reason);
        break;
    case Failure::read:
        complain(run, t::read_failure);
        complain_reason(run, run.failure_reason);
        break;
    case Failure::entry_limit:
        complain(run, t::entry_limit_before);
        complain(run, std::to_string(EntryStore::max_entries - 1));
        complain(run, t::entry_limit_after);
        break;
    case Failure::report:
        complain(run, t::report_failure);
        complain_reason(run, run.failure_reason);
        break;
    case Failure::none:
    case Failure::interrupted: break;
    }
    return 1;
}

int fail_write(MergeRun& run, int reason) {
    set_failure(run, Failure::write, reason);
    return fail(run);
}

int fail_open(MergeRun& run, std::string_view kind, const std::string& name, const std::string& reason) {
    // An open that a signal cut short (a pipe waiting for its other end) is no
    // file that cannot be opened.
    if (stop_pending()) return fail(run);
    complain(run, kind);
    complain(run, t::open_failure);
    complain_name(run, name);
    if (!reason.empty()) {
        complain(run, t::reason_open);
        complain(run, reason);
        complain(run, t::reason_close);
    }
    complain(run, "\n");
    print_merge_usage(run);
    return 1;
}

void say_comments_left_out(MergeRun& run) {
    if (run.comments_left_out == 0) return;
    std::string text(t::comments_left_before);
    text += std::to_string(run.comments_left_out);
    text += t::comments_left_after;
    warn(run, text);
}

int fail_for_memory(MergeRun& run) {
    for (TextSlot& slot : run.file_slots) slot.close();
    run.store.release();
    for (std::string* buffer : {&run.compare_buf_a, &run.compare_buf_b, &run.fetch_buf, &run.current_label}) {
        std::string().swap(*buffer);
    }
    decltype(run.known_labels)().swap(run.known_labels);
    decltype(run.known_label_set)().swap(run.known_label_set);
    decltype(run.addition_labels)().swap(run.addition_labels);
    set_failure(run, Failure::read, ENOMEM);
    try {
        return fail(run);
    } catch (const std::bad_alloc&) {
        return 1;  // not even the message fits; the temporary files are gone all the same
    }
}

}  // namespace kalvio
