// The run's lines in and out and its messages. Every read and write of a line looks
// at the pending signal first, so a run stops within a line wherever it is.
#include "merge/merge_run.h"

#include <cerrno>

#include "common/stop_signal.h"
#include "merge/files_posix.h"

namespace kalvio {

LineStatus read_line(MergeRun& run, Slot slot, std::string_view& line) {
    if (stop_pending()) {
        run.failure = Failure::interrupted;
        return LineStatus::failed;
    }
    TextSlot& s = run.file_slots[slot];
    if (s.empty_input) return LineStatus::end;
    switch (s.reader->next(line)) {
    case LineReader::Status::line: return LineStatus::line;
    case LineReader::Status::end: return LineStatus::end;
    case LineReader::Status::error: break;
    }
    set_failure(run, Failure::read, errno);
    return LineStatus::failed;
}

bool write_line_to(MergeRun& run, std::FILE* file, std::string_view text, std::string_view line_end) {
    if (stop_pending()) {
        run.failure = Failure::interrupted;
        return false;
    }
    if ((!text.empty() && std::fwrite(text.data(), 1, text.size(), file) != text.size()) ||
        std::fwrite(line_end.data(), 1, line_end.size(), file) != line_end.size()) {
        set_failure(run, Failure::write, errno);
        return false;
    }
    return true;
}

bool write_line(MergeRun& run, std::string_view text) {
    return write_line_to(run, run.file_slots[Slot::out].file.get(), text);
}

bool rewind_slot(MergeRun& run, Slot slot) {
    TextSlot& s = run.file_slots[slot];
    if (s.empty_input || s.reader->rewind()) return true;
    set_failure(run, Failure::read, errno);
    return false;
}

void say(MergeRun& run, std::string_view text) {
    if (!text.empty() && std::fwrite(text.data(), 1, text.size(), run.out) != text.size() &&
        run.report_error == 0) {
        run.report_error = errno != 0 ? errno : EIO;
    }
}

bool report_written(MergeRun& run) {
    errno = 0;
    if (std::fflush(run.out) == 0 && !std::ferror(run.out)) return true;
    if (run.report_error == 0) run.report_error = errno != 0 ? errno : EIO;
    set_failure(run, Failure::report, run.report_error);
    return false;
}

void set_failure(MergeRun& run, Failure failure, int reason) {
    run.failure = failure;
    run.failure_reason = reason;
}

void warn(MergeRun& run, std::string_view text) {
    // What was said before shows first where both streams meet.
    if (run.err != run.out) std::fflush(run.out);
    if (!text.empty()) std::fwrite(text.data(), 1, text.size(), run.err);
}

}  // namespace kalvio
