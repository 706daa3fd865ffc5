// The data file as the viewer reads it: opened and kept where it can be read again,
// and split into lines with the same bounds and the same per-line encoding, for the
// listing and for any program that must read exactly what the listing reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "common/utf8_input.h"
#include "common/text_lines.h"

namespace kalvio {

// Memory and disk stay bounded whatever the input: of a line only its first MiB is
// kept, and a pipe is kept in a temporary file of at most 1 GiB.
inline constexpr std::size_t longest_line_kept = std::size_t{1} << 20;
inline constexpr std::uint64_t largest_pipe_kept = std::uint64_t{1} << 30;

// Opens the data file: a folder is refused, and a pipe is first copied to where it can
// be read from its top again. nullptr, errno telling why, when it can't be.
std::FILE* open_data_file(const std::string& path);

// The lines of an open data file: UTF-8 lines are read as CP932. With `keep_bytes`,
// a program that checks the file as it stands also has each line's own bytes.
class DataLines {
public:
    explicit DataLines(std::FILE* file, bool keep_bytes = false) : encoding_(keep_bytes), lines_(file) {
        lines_.keep_at_most(longest_line_kept);
        lines_.filter_with(&encoding_);
    }
    DataLines(const DataLines&) = delete;
    DataLines& operator=(const DataLines&) = delete;

    LineReader& reader() { return lines_; }

    // With keep_bytes, in the file's first pass: the line the reader returned last, as
    // the file holds it (CRs dropped, before the encoding was applied).
    std::string_view bytes() const { return encoding_.bytes; }

private:
    struct Encoding : LineFilter {
        // A program that keeps each line's bytes must see every line.
        explicit Encoding(bool keep) : keep(keep) { utf8_lines_only = !keep; }
        std::size_t rewrite(char* line, std::size_t size, bool first_line, bool cut) override {
            if (keep) bytes.assign(line, size);
            return cp932.rewrite(line, size, first_line, cut);
        }
        bool changed_any() const override { return cp932.changed_any(); }

        Cp932Lines cp932;
        bool keep;
        std::string bytes;
    };
    Encoding encoding_;
    LineReader lines_;
};

}  // namespace kalvio
