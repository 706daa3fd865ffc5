// Text helpers for tests: expected UTF-8 literals and conversions between encodings.
#pragma once

#include <iconv.h>
#include <stdexcept>
#include <string>

namespace kalvio::testing {

// u8"" literals are not converted to CP932.
inline std::string utf8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

// The text converted by iconv; throws when it can't be converted whole.
inline std::string convert(const std::string& in, const char* to, const char* from) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv_open");
    std::string out(in.size() * 4 + 16, '\0');
    char* in_p = const_cast<char*>(in.data());
    char* out_p = out.data();
    std::size_t in_left = in.size(), out_left = out.size();
    const bool failed = iconv(cd, &in_p, &in_left, &out_p, &out_left) == static_cast<std::size_t>(-1);
    iconv_close(cd);
    if (failed) throw std::runtime_error("not convertible");
    out.resize(out.size() - out_left);
    return out;
}

inline std::string to_cp932(const std::string& text) { return convert(text, "CP932", "UTF-8"); }
inline std::string to_utf8(const std::string& text) { return convert(text, "UTF-8", "CP932"); }

}  // namespace kalvio::testing
