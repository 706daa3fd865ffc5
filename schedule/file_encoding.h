// The encoding of a whole data or addition file, as the merge settles it: UTF-8 when
// the file begins with the mark (which counts as UTF-8 text on the first line), else
// that of its first line beyond ASCII. A later line beyond ASCII of the other kind
// mixes the file, which the merge refuses. kvcheck reads a file by the same rule.
#pragma once

#include <string_view>

#include "common/utf8_input.h"

namespace kalvio {

class FileEncoding {
public:
    // The file's next line, from its first, as the file holds it (CRs dropped): the
    // mark is taken off the first. Returns the line's own kind.
    LineEncoding add_line(std::string_view& line) {
        if (first_ && line.starts_with(utf8_mark)) {
            marked_ = true;
            kind_ = LineEncoding::utf8;
            line.remove_prefix(utf8_mark.size());
        }
        first_ = false;
        const LineEncoding kind = line_encoding(line);
        differs_ = false;
        if (kind == LineEncoding::ascii) return kind;
        if (kind_ == LineEncoding::ascii) {
            kind_ = kind;
        } else if (kind != kind_) {
            differs_ = true;
        }
        return kind;
    }

    // The file's kind so far: ascii while no line beyond ASCII and no mark has come.
    LineEncoding kind() const { return kind_; }
    bool marked() const { return marked_; }
    // The line added last is beyond ASCII, of the other kind than the file's.
    bool last_differs() const { return differs_; }

private:
    LineEncoding kind_ = LineEncoding::ascii;
    bool first_ = true;
    bool marked_ = false;
    bool differs_ = false;
};

}  // namespace kalvio
