// Copies a C++ source file and writes every non-ASCII character of its ordinary
// string and character literals as the octal escapes of its CP932 bytes.
//
// The programs' texts are UTF-8 in the source and become CP932 through gcc's
// -fexec-charset=CP932; clang knows no execution character set but UTF-8. The fuzz
// build compiles copies made by this tool, which hold the same bytes gcc would emit.
// u8, u, U and L literals, comments and everything else are copied unchanged.
// Usage: cp932_literals INPUT OUTPUT
#include <iconv.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace {

bool is_identifier_byte(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// The CP932 bytes of a run of UTF-8 text; false when a character has none.
bool to_cp932(const std::string& utf8, std::string& out) {
    iconv_t cd = iconv_open("CP932", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    std::string in = utf8;
    std::string buf(in.size() * 2 + 4, '\0');
    char* in_p = in.data();
    std::size_t in_left = in.size();
    char* out_p = buf.data();
    std::size_t out_left = buf.size();
    const std::size_t r = iconv(cd, &in_p, &in_left, &out_p, &out_left);
    iconv_close(cd);
    if (r == static_cast<std::size_t>(-1) || in_left != 0) return false;
    out.assign(buf.data(), static_cast<std::size_t>(out_p - buf.data()));
    return true;
}

void append_octal(std::string& out, unsigned char byte) {
    char esc[5];
    std::snprintf(esc, sizeof esc, "\\%03o", byte);
    out += esc;
}

class Converter {
public:
    explicit Converter(const std::string& text) : src_(text) {}

    bool run(std::string& out) {
        while (pos_ < src_.size()) {
            const char c = src_[pos_];
            if (c == '/' && peek(1) == '/') {
                copy_until("\n");
            } else if (c == '/' && peek(1) == '*') {
                copy_until("*/");
            } else if (c == '"' || c == '\'') {
                if (!literal(out_prefix(), c)) return false;
            } else if (std::isdigit(static_cast<unsigned char>(c)) &&
                       (pos_ == 0 || !is_identifier_byte(src_[pos_ - 1]))) {
                number();
            } else {
                out_ += c;
                ++pos_;
            }
        }
        out = out_;
        return true;
    }

private:
    char peek(std::size_t ahead) const {
        return pos_ + ahead < src_.size() ? src_[pos_ + ahead] : '\0';
    }

    void copy_until(const char* end) {
        const std::size_t stop = src_.find(end, pos_ + 2);
        const std::size_t last = stop == std::string::npos ? src_.size() : stop + std::char_traits<char>::length(end);
        out_.append(src_, pos_, last - pos_);
        pos_ = last;
    }

    // A number may hold digit separators ('), which start no character literal.
    void number() {
        while (pos_ < src_.size()) {
            const char c = src_[pos_];
            const bool exponent_sign = (c == '+' || c == '-') && pos_ > 0 &&
                                       std::strchr("eEpP", src_[pos_ - 1]) != nullptr;
            if (!is_identifier_byte(c) && c != '.' && c != '\'' && !exponent_sign) break;
            out_ += c;
            ++pos_;
        }
    }

    // The identifier right before the quote, already copied: its literal prefix.
    std::string out_prefix() const {
        std::size_t start = out_.size();
        while (start > 0 && is_identifier_byte(out_[start - 1])) --start;
        return out_.substr(start);
    }

    bool literal(const std::string& prefix, char quote) {
        if (prefix.find('R') != std::string::npos && quote == '"') return raw_literal();
        const bool convert = prefix.empty();
        out_ += quote;
        ++pos_;
        std::string pending;  // non-ASCII bytes waiting to be converted
        while (pos_ < src_.size() && src_[pos_] != quote && src_[pos_] != '\n') {
            const unsigned char c = static_cast<unsigned char>(src_[pos_]);
            if (c >= 0x80 && convert) {
                pending += static_cast<char>(c);
                ++pos_;
                continue;
            }
            if (!flush(pending)) return false;
            if (c == '\\' && pos_ + 1 < src_.size()) {
                out_.append(src_, pos_, 2);
                pos_ += 2;
                continue;
            }
            out_ += static_cast<char>(c);
            ++pos_;
        }
        if (!flush(pending)) return false;
        if (pos_ < src_.size() && src_[pos_] == quote) {
            out_ += quote;
            ++pos_;
        }
        return true;
    }

    bool flush(std::string& pending) {
        if (pending.empty()) return true;
        std::string bytes;
        if (!to_cp932(pending, bytes)) {
            std::fprintf(stderr, "no CP932 form for \"%s\"\n", pending.c_str());
            return false;
        }
        for (char b : bytes) append_octal(out_, static_cast<unsigned char>(b));
        pending.clear();
        return true;
    }

    // Raw literals are copied as they stand; one holding non-ASCII text would need
    // converting, which escapes can't do, so it is refused.
    bool raw_literal() {
        const std::size_t open = src_.find('(', pos_);
        if (open == std::string::npos) return false;
        const std::string close = ")" + src_.substr(pos_ + 1, open - pos_ - 1) + "\"";
        const std::size_t stop = src_.find(close, open);
        if (stop == std::string::npos) return false;
        const std::size_t last = stop + close.size();
        for (std::size_t i = pos_; i < last; ++i) {
            if (static_cast<unsigned char>(src_[i]) >= 0x80) {
                std::fprintf(stderr, "a raw literal holds non-ASCII text\n");
                return false;
            }
        }
        out_.append(src_, pos_, last - pos_);
        pos_ = last;
        return true;
    }

    const std::string& src_;
    std::size_t pos_ = 0;
    std::string out_;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: cp932_literals INPUT OUTPUT\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string converted;
    if (!Converter(text).run(converted)) {
        std::fprintf(stderr, "%s: cannot convert\n", argv[1]);
        return 1;
    }
    // Keep the original line numbers and file name in diagnostics.
    std::ofstream out(argv[2], std::ios::binary);
    out << "#line 1 \"" << argv[1] << "\"\n" << converted;
    return out.good() ? 0 : 1;
}
