// The data file as the viewer reads it: opened and kept where it can be read again,
// and split into lines with the same bounds and the same per-line encoding, for the
// listing and for any program that must read exactly what the listing reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "common/encoding.h"
#include "common/text_lines.h"

namespace kalvio {

// Memory and disk stay bounded whatever the input: of a line only its first MiB is
// kept, and a pipe is kept in a temporary file of at most 1 GiB.
inline constexpr std::size_t longest_line_kept = std::size_t{1} << 20;
inline constexpr std::uint64_t largest_pipe_kept = std::uint64_t{1} << 30;

// Opens the data file: a folder is refused, and a pipe is first copied to where it can
// be read from its top again. nullptr, errno telling why, when it can't be.
std::FILE* open_data_file(const std::string& path);

// The lines of an open data file: UTF-8 lines are read as CP932.
class DataLines {
public:
    explicit DataLines(std::FILE* file) : lines_(file) {
        lines_.keep_at_most(longest_line_kept);
        lines_.filter_with(&encoding_);
    }
    DataLines(const DataLines&) = delete;
    DataLines& operator=(const DataLines&) = delete;

    LineReader& reader() { return lines_; }

private:
    Cp932Lines encoding_;
    LineReader lines_;
};

}  // namespace kalvio
