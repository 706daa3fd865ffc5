// The CP932 tables, taken from the system's iconv: Unicode to CP932 and back.
#include "common/cp932_tables.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <iconv.h>

#include "common/cp932_convert.h"
#include "common/sjis.h"

namespace kalvio {

namespace {

// The double-byte codes of the Basic Multilingual Plane, filled 256 characters at
// a time on first use. A cell holds lead << 8 | trail, or 0 when CP932 has no code
// for the character. iconv also maps some characters to a code that reads back as
// another one (U+00A5 to '\'); those are left out, so what a file says is what the
// screen shows, or "〓". The one exception are the characters Unicode holds twice for
// one CP932 character, which are written either way: both forms get the code.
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
        for (const Twin& twin : twins) {
            if (twin.c >> 8 == high) row.cells[twin.c & 0xFF] = twin.code;
        }
        iconv_t cd = iconv_open("CP932", "UTF-8");
        if (cd == reinterpret_cast<iconv_t>(-1)) return;
        for (char32_t low = 0; low < 256; ++low) {
            const char32_t c = high << 8 | low;
            if (c < 0x80 || (c >= 0xD800 && c <= 0xDFFF) || row.cells[low] != 0) continue;
            row.cells[low] = code_of(cd, c);
        }
        iconv_close(cd);
    }

    struct Twin { char32_t c; std::uint16_t code; };
    static constexpr Twin twins[] = {
        {0x301C, 0x8160}, {0xFF5E, 0x8160}, {0x2016, 0x8161}, {0x2225, 0x8161},
        {0x2212, 0x817C}, {0xFF0D, 0x817C}, {0x00A2, 0x8191}, {0xFFE0, 0x8191},
        {0x00A3, 0x8192}, {0xFFE1, 0x8192}, {0x00AC, 0x81CA}, {0xFFE2, 0x81CA},
        {0x2014, 0x815C}, {0x2015, 0x815C},
    };

    std::array<Row, 256> rows_;
};

CodeTable& code_table() {
    static CodeTable table;
    return table;
}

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

}  // namespace

std::uint16_t cp932_code(char32_t c) {
    if (c < 0x80) return static_cast<std::uint16_t>(c);
    if (c >= 0xFF61 && c <= 0xFF9F) return static_cast<std::uint16_t>(0xA1 + (c - 0xFF61));  // half-width katakana
    return c <= 0xFFFF ? code_table().lookup(c) : 0;
}

bool cp932_pair_to_utf8(unsigned char lead, unsigned char trail, std::string& out) {
    if (!is_lead_byte(lead) || !is_trail_byte(trail)) return false;
    return pair_table().lookup(lead, trail, out);
}

bool cp932_pair_exists(unsigned char lead, unsigned char trail) {
    return is_lead_byte(lead) && is_trail_byte(trail) && pair_table().exists(lead, trail);
}

}  // namespace kalvio
