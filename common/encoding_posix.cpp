// The Unicode to CP932 half of the encoding rules, taken from the system's iconv,
// and the look ahead into a data file beside its reader.
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <iconv.h>
#include <unistd.h>

#include "common/encoding.h"
#include "common/output_posix.h"

namespace kalvio {

namespace {

// The double-byte codes of the Basic Multilingual Plane, filled 256 characters at
// a time on first use. A cell holds lead << 8 | trail, or 0 when CP932 has no code
// for the character. iconv also maps some characters to a code that reads back as
// another one (U+301C to the code of U+FF5E, U+00A5 to '\'); those are left out,
// so what a file says is what the screen shows, or "〓".
class CodeTable {
public:
    std::uint16_t lookup(char32_t c) {
        Row& row = rows_[c >> 8];
        if (!row.filled) fill(c >> 8, row);
        return row.cells[c & 0xFF];
    }

private:
    struct Row { bool filled = false; std::array<std::uint16_t, 256> cells{}; };

    static std::uint16_t code_of(iconv_t cd, char32_t c) {
        std::string in;
        append_utf8(c, in);
        char converted[8];
        char* in_p = in.data();
        char* out_p = converted;
        std::size_t in_left = in.size(), out_left = sizeof converted;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        if (iconv(cd, &in_p, &in_left, &out_p, &out_left) == static_cast<std::size_t>(-1) ||
            out_p - converted != 2) {
            return 0;
        }
        const auto lead = static_cast<unsigned char>(converted[0]);
        const auto trail = static_cast<unsigned char>(converted[1]);
        std::string back;
        if (!cp932_pair_to_utf8(lead, trail, back) || back != in) return 0;
        return static_cast<std::uint16_t>(lead << 8 | trail);
    }

    void fill(char32_t high, Row& row) {
        row.filled = true;
        iconv_t cd = iconv_open("CP932", "UTF-8");
        if (cd == reinterpret_cast<iconv_t>(-1)) return;
        for (char32_t low = 0; low < 256; ++low) {
            const char32_t c = high << 8 | low;
            if (c < 0x80 || (c >= 0xD800 && c <= 0xDFFF)) continue;
            row.cells[low] = code_of(cd, c);
        }
        iconv_close(cd);
    }

    std::array<Row, 256> rows_;
};

CodeTable& code_table() {
    static CodeTable table;
    return table;
}

}  // namespace

bool Utf8Choice::seekable() const { return examinable_ && lseek(fileno(file_), 0, SEEK_CUR) >= 0; }

bool Utf8Choice::read_ahead(std::uint64_t offset, TextKindScan& scan) {
    // pread leaves the file where its reader stands.
    const int fd = fileno(file_);
    std::string chunk(64 * 1024, '\0');
    while (!scan.settled()) {
        const ssize_t got = pread(fd, chunk.data(), chunk.size(), static_cast<off_t>(offset));
        if (got < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (got == 0) return true;
        std::string_view bytes(chunk.data(), static_cast<std::size_t>(got));
        const std::size_t mark = bytes.find('\x1a');
        scan.feed(bytes.substr(0, mark));
        if (mark != std::string_view::npos) return true;
        offset += static_cast<std::uint64_t>(got);
    }
    return true;
}

void append_cp932(char32_t c, std::string& out) {
    if (c < 0x80) {
        out += static_cast<char>(c);
        return;
    }
    if (c >= 0xFF61 && c <= 0xFF9F) {  // half-width katakana: one byte each
        out += static_cast<char>(0xA1 + (c - 0xFF61));
        return;
    }
    const std::uint16_t code = c <= 0xFFFF ? code_table().lookup(c) : 0;
    if (code == 0) {
        out += cp932_geta;
        return;
    }
    out += static_cast<char>(code >> 8);
    out += static_cast<char>(code & 0xFF);
}

}  // namespace kalvio
