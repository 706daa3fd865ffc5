#include "merge/output_file.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include "common/stop_signal.h"
#include "common/utf8_input.h"
#include "merge/passes.h"
#include "merge/run_messages.h"
#include "merge/temp_files.h"
#include "merge/texts.h"

namespace kalvio {

namespace t = merge_texts;

int write_output(MergeRun& run) {
    say(run, t::writing_output);
    if (const TempOpen got = open_temporary(run, Slot::data, Temp::staging_file, nullptr); got != TempOpen::ok) {
        return fail_temporary(run, Temp::staging_file, got);
    }
    if (!run.output.open(run.options.output_path)) {
        switch (run.output.refusal()) {
        case Replacement::Refusal::link:
            return fail_open(run, t::kind_output, run.options.output_path, std::string(t::link_refused));
        case Replacement::Refusal::owner:
            return fail_open(run, t::kind_output, run.options.output_path, std::string(t::owner_refused));
        case Replacement::Refusal::none: break;
        }
        return fail_open(run, t::kind_output, run.options.output_path);
    }
    // The data file's mark stays at the start of its rewritten text.
    if (run.data_marked &&
        std::fwrite(utf8_mark.data(), 1, utf8_mark.size(), run.output.file()) != utf8_mark.size()) {
        return fail_write(run, errno);
    }
    std::string_view line;
    for (;;) {
        const LineStatus status = read_line(run, Slot::data, line);
        if (status == LineStatus::failed) return fail(run);
        if (status == LineStatus::end) break;
        if (!write_line_to(run, run.output.file(), line, run.output_line_end)) return fail(run);
    }
    run.file_slots[Slot::data].close();
    if (stop_pending()) {
        run.failure = Failure::interrupted;
        return fail(run);
    }
    // A run whose messages can't be read changes nothing.
    if (!report_written(run)) return fail(run);
    if (!run.output.commit()) return fail_write(run, errno);
    return 0;
}

bool settle_line_end(MergeRun& run) {
    std::FILE* file = run.file_slots[Slot::data].file.get();
    if (std::fseek(file, 0, SEEK_SET) != 0) return true;
    std::vector<char> bytes(text_chunk_size);
    char last_before = '\0';  // the byte before the chunk, for a CR LF that it splits
    for (;;) {
        if (stop_pending()) {
            run.failure = Failure::interrupted;
            return false;
        }
        const TextChunk chunk = read_text_chunk(file, bytes.data(), bytes.size());
        const char* lf = static_cast<const char*>(std::memchr(bytes.data(), '\n', chunk.size));
        if (lf) {
            if ((lf == bytes.data() ? last_before : lf[-1]) != '\r') run.output_line_end = "\n";
            break;
        }
        if (chunk.size > 0) last_before = bytes[chunk.size - 1];
        if (chunk.last) break;
    }
    std::clearerr(file);
    if (std::fseek(file, 0, SEEK_SET) != 0) {
        set_failure(run, Failure::read, errno);
        return false;
    }
    return true;
}

}  // namespace kalvio
