#include "merge/encoding_check.h"

#include <cerrno>
#include <cstdio>
#include <memory>
#include <string_view>
#include <utility>

#include "common/utf8_input.h"
#include "common/text_lines.h"
#include "schedule/file_encoding.h"

namespace kalvio {

namespace {

struct FileKind {
    LineEncoding kind = LineEncoding::ascii;
    bool marked = false;
    std::uint64_t mixed_line = 0;  // 0: the file keeps to one kind
    std::uint64_t utf8_lines = 0, cp932_lines = 0;
};

// The kind of the file in `slot`, read from its start to its end and set back there;
// a file that can't be examined without reading it away (a pipe) has no say here,
// and fails later when it is read again.
bool examine(MergeRun& run, Slot slot, FileKind& file) {
    file = FileKind{};
    TextSlot& s = run.file_slots[slot];
    if (s.empty_input) return true;
    if (std::fseek(s.file.get(), 0, SEEK_SET) != 0) return true;
    LineReader lines(s.file.get());
    std::string_view line;
    LineReader::Status status;
    FileEncoding encoding;
    for (std::uint64_t number = 1; (status = lines.next(line)) == LineReader::Status::line; ++number) {
        const LineEncoding kind = encoding.add_line(line);
        // The mark is UTF-8 text of its own, whatever the rest of its line is.
        if (number == 1 && encoding.marked()) ++file.utf8_lines;
        if (kind == LineEncoding::ascii) continue;
        ++(kind == LineEncoding::utf8 ? file.utf8_lines : file.cp932_lines);
        if (encoding.last_differs() && file.mixed_line == 0) {
            // Read on: the message counts the lines of each kind.
            file.mixed_line = number;
        }
    }
    file.kind = encoding.kind();
    file.marked = encoding.marked();
    std::clearerr(s.file.get());
    if (status == LineReader::Status::error || std::fseek(s.file.get(), 0, SEEK_SET) != 0) {
        set_failure(run, Failure::read, errno);
        return false;
    }
    if (file.marked) {
        // The mark is no part of the first line: "@" there still opens a label.
        s.decoder = std::make_unique<Utf8Input>();
        s.reader->decode_with(s.decoder.get());
    }
    return true;
}

}  // namespace

EncodingCheck settle_encoding(MergeRun& run, EncodingMix& mix) {
    // The data file first: a mixed one is named before the addition file is read.
    FileKind data_file, addition_file;
    for (auto [slot, file] : {std::pair{Slot::data, &data_file}, std::pair{Slot::addition, &addition_file}}) {
        if (!examine(run, slot, *file)) return EncodingCheck::failed;
        if (file->mixed_line != 0) {
            const bool mostly_utf8 = file->utf8_lines != file->cp932_lines
                                         ? file->utf8_lines > file->cp932_lines
                                         : file->kind == LineEncoding::utf8;
            mix = {slot, file->mixed_line, mostly_utf8, mostly_utf8 ? file->cp932_lines : file->utf8_lines};
            return EncodingCheck::mixed;
        }
    }
    const LineEncoding data = data_file.kind, addition = addition_file.kind;
    if (data == LineEncoding::utf8 && addition == LineEncoding::cp932) return EncodingCheck::data_is_utf8;
    if (data == LineEncoding::cp932 && addition == LineEncoding::utf8) return EncodingCheck::addition_is_utf8;
    run.utf8 = data == LineEncoding::utf8 || addition == LineEncoding::utf8;
    run.data_marked = data_file.marked;
    return EncodingCheck::agreed;
}

}  // namespace kalvio
