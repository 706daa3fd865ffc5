#include "merge/encoding.h"

#include <cerrno>
#include <memory>

#include "common/encoding.h"

namespace kalvio {

namespace {

// The kind of the file in `slot`; a file that can't be examined without reading
// it away (a pipe) has no say here, and fails later when it is read again.
bool examine(MergeRun& run, Slot slot, TextKind& kind, bool& marked) {
    kind = TextKind::ascii;
    marked = false;
    TextSlot& s = run.file_slots[slot];
    if (s.empty_input) return true;
    TextKindScan scan;
    switch (scan_file(s.file.get(), scan)) {
    case ScanOutcome::read_error: set_failure(run, Failure::read, errno); return false;
    case ScanOutcome::not_seekable: return true;
    case ScanOutcome::done: break;
    }
    kind = scan.result();
    marked = scan.marked();
    if (marked) {
        // The mark is no part of the first line: "@" there still opens a label.
        s.decoder = std::make_unique<Utf8Input>(Utf8Input::Mode::keep);
        s.reader->decode_with(s.decoder.get());
    }
    return true;
}

}  // namespace

EncodingCheck settle_encoding(MergeRun& run) {
    TextKind data, addition;
    bool data_marked, addition_marked;
    if (!examine(run, Slot::data, data, data_marked) ||
        !examine(run, Slot::addition, addition, addition_marked)) {
        return EncodingCheck::failed;
    }
    if (data == TextKind::utf8 && addition == TextKind::cp932) return EncodingCheck::data_is_utf8;
    if (data == TextKind::cp932 && addition == TextKind::utf8) return EncodingCheck::addition_is_utf8;
    run.utf8 = data == TextKind::utf8 || addition == TextKind::utf8;
    run.data_marked = data_marked;
    return EncodingCheck::agreed;
}

}  // namespace kalvio
