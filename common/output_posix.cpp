#include "common/output_posix.h"

#include <array>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <clocale>
#include <cstring>
#include <iconv.h>
#include <langinfo.h>
#include <memory>
#include <new>
#include <unistd.h>

#include "common/sjis.h"

namespace kalvio {

bool names_utf8_codeset(std::string_view locale_name) {
    const auto dot = locale_name.find('.');
    if (dot == std::string_view::npos) return false;
    std::string_view codeset = locale_name.substr(dot + 1);
    codeset = codeset.substr(0, codeset.find('@'));  // a modifier such as @euro follows it
    std::string lower(codeset);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower == "utf-8" || lower == "utf8";
}

bool locale_wants_utf8() {
    if (std::setlocale(LC_CTYPE, "")) {
        const char* codeset = nl_langinfo(CODESET);
        return codeset && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
    }
    // The locale the environment names is not installed; its name still tells
    // what the terminal shows. The variables count in the C library's own order.
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(name);
        if (value && *value) return names_utf8_codeset(value);
    }
    return false;
}

namespace {

constexpr std::string_view replacement = "\xEF\xBF\xBD";


// The double-byte half of CP932, filled one lead byte's row at a time on first use.
// Each cell holds the character's UTF-8 bytes (at most 3) and their count; 0 marks
// a pair that is no character.
class PairTable {
public:
    bool lookup(unsigned char lead, unsigned char trail, std::string& out) {
        const Cell& cell = find(lead, trail);
        if (cell.size == 0) return false;
        out.append(cell.bytes, cell.size);
        return true;
    }

    bool exists(unsigned char lead, unsigned char trail) { return find(lead, trail).size != 0; }

private:
    struct Cell { char bytes[3]; unsigned char size; };
    struct Row { bool filled = false; std::array<Cell, 256> cells{}; };

    const Cell& find(unsigned char lead, unsigned char trail) {
        Row& row = rows_[lead];
        if (!row.filled) fill(lead, row);
        return row.cells[trail];
    }

    void fill(unsigned char lead, Row& row) {
        row.filled = true;
        iconv_t cd = iconv_open("UTF-8", "CP932");
        if (cd == reinterpret_cast<iconv_t>(-1)) return;
        for (int trail = 0x40; trail <= 0xFC; ++trail) {
            if (!is_trail_byte(static_cast<unsigned char>(trail))) continue;
            char in[2] = {static_cast<char>(lead), static_cast<char>(trail)};
            char converted[8];
            char* in_p = in;
            char* out_p = converted;
            std::size_t in_left = 2, out_left = sizeof converted;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            if (iconv(cd, &in_p, &in_left, &out_p, &out_left) == static_cast<std::size_t>(-1) ||
                in_left != 0) {
                continue;
            }
            std::size_t n = static_cast<std::size_t>(out_p - converted);
            if (n == 0 || n > 3) continue;
            Cell& cell = row.cells[trail];
            std::memcpy(cell.bytes, converted, n);
            cell.size = static_cast<unsigned char>(n);
        }
        iconv_close(cd);
    }

    std::array<Row, 256> rows_;
};

PairTable& pair_table() {
    static PairTable table;
    return table;
}

// One single byte: ASCII as it is, half-width katakana, else no character.
bool single_to_utf8(unsigned char c, std::string& out) {
    if (c < 0x80) {
        out += static_cast<char>(c);
        return true;
    }
    if (c >= 0xA1 && c <= 0xDF) {
        append_utf8(0xFF61 + (c - 0xA1), out);
        return true;
    }
    return false;
}

}  // namespace

void append_utf8(char32_t c, std::string& out) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

bool cp932_pair_to_utf8(unsigned char lead, unsigned char trail, std::string& out) {
    if (!is_lead_byte(lead) || !is_trail_byte(trail)) return false;
    return pair_table().lookup(lead, trail, out);
}

bool cp932_pair_exists(unsigned char lead, unsigned char trail) {
    return is_lead_byte(lead) && is_trail_byte(trail) && pair_table().exists(lead, trail);
}

void Cp932ToUtf8::convert(std::string_view chunk, std::string& out) {
    for (unsigned char c : chunk) {
        if (pending_ >= 0) {
            unsigned char lead = static_cast<unsigned char>(pending_);
            pending_ = -1;
            if (cp932_pair_to_utf8(lead, c, out)) continue;
            out += replacement;  // the lead byte alone; `c` starts afresh
        }
        if (is_lead_byte(c)) {
            pending_ = c;
        } else if (!single_to_utf8(c, out)) {
            out += replacement;
        }
    }
}

void Cp932ToUtf8::finish(std::string& out) {
    if (pending_ >= 0) out += replacement;
    pending_ = -1;
}

namespace {

struct Utf8Cookie {
    std::FILE* target;
    Cp932ToUtf8 converter;
    std::string buffer;
};

ssize_t cookie_write(void* cookie, const char* data, std::size_t size) {
    auto* c = static_cast<Utf8Cookie*>(cookie);
    c->buffer.clear();
    // Nothing may be thrown through stdio: a conversion without room is a failed write.
    try {
        c->converter.convert(std::string_view(data, size), c->buffer);
    } catch (const std::bad_alloc&) {
        std::string().swap(c->buffer);
        errno = ENOMEM;
        return -1;
    }
    if (!c->buffer.empty() &&
        std::fwrite(c->buffer.data(), 1, c->buffer.size(), c->target) != c->buffer.size()) {
        return -1;
    }
    if (std::fflush(c->target) != 0) return -1;
    return static_cast<ssize_t>(size);
}

int cookie_close(void* cookie) {
    std::unique_ptr<Utf8Cookie> c(static_cast<Utf8Cookie*>(cookie));
    c->buffer.clear();
    try {
        c->converter.finish(c->buffer);
    } catch (const std::bad_alloc&) {
        return -1;
    }
    int result = 0;
    if (!c->buffer.empty() &&
        std::fwrite(c->buffer.data(), 1, c->buffer.size(), c->target) != c->buffer.size()) {
        result = -1;
    }
    if (std::fflush(c->target) != 0) result = -1;
    return result;
}

}  // namespace

std::FILE* open_utf8_stream(std::FILE* target) {
    auto* cookie = new Utf8Cookie{target, {}, {}};
    cookie_io_functions_t io{};
    io.write = cookie_write;
    io.close = cookie_close;
    std::FILE* stream = fopencookie(cookie, "w", io);
    if (!stream) delete cookie;
    return stream;
}

bool write_converted(int fd, std::string_view bytes, bool utf8) {
    std::string converted;
    if (utf8) {
        Cp932ToUtf8 converter;
        converter.convert(bytes, converted);
        converter.finish(converted);
        bytes = converted;
    }
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

}  // namespace kalvio
