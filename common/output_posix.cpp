#include "common/output_posix.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <clocale>
#include <cstring>
#include <langinfo.h>
#include <memory>
#include <new>
#include <unistd.h>
#include <vector>

#include "common/cp932_convert.h"

namespace kalvio {

bool names_utf8_codeset(std::string_view locale_name) {
    const auto dot = locale_name.find('.');
    if (dot == std::string_view::npos) return false;
    std::string_view codeset = locale_name.substr(dot + 1);
    // Without an '@' find gives npos and substr keeps everything: "ja_JP.utf8@x" and "ja_JP.utf8"
    // both leave "utf8".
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
        // The first non-empty variable settles it, even against UTF-8: LC_ALL=C beats
        // LANG=ja_JP.UTF-8.
        if (value && *value) return names_utf8_codeset(value);
    }
    return false;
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
        // Swapping gives the memory back, which clear() would keep.
        std::string().swap(c->buffer);
        errno = ENOMEM;
        return -1;
    }
    if (!c->buffer.empty() &&
        std::fwrite(c->buffer.data(), 1, c->buffer.size(), c->target) != c->buffer.size()) {
        return -1;
    }
    if (std::fflush(c->target) != 0) return -1;
    // stdio counts the CP932 bytes it handed over, not those written: one half-width katakana is 1
    // here, though 3 went out.
    return static_cast<ssize_t>(size);
}

// The streams open_utf8_stream made, so that a name can pass them by.
std::vector<std::pair<std::FILE*, Utf8Cookie*>>& converting_streams() {
    static std::vector<std::pair<std::FILE*, Utf8Cookie*>> streams;
    return streams;
}

int cookie_close(void* cookie) {
    std::unique_ptr<Utf8Cookie> c(static_cast<Utf8Cookie*>(cookie));
    std::erase_if(converting_streams(), [&](const auto& entry) { return entry.second == c.get(); });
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
    if (!stream) {
        delete cookie;
        return nullptr;
    }
    try {
        converting_streams().emplace_back(stream, cookie);
    } catch (const std::bad_alloc&) {
        std::fclose(stream);
        return nullptr;
    }
    return stream;
}

bool write_as_typed(std::FILE* stream, std::string_view bytes) {
    std::FILE* to = stream;
    for (const auto& [converting, cookie] : converting_streams()) {
        if (converting != stream) continue;
        // What the stream holds goes first, converted.
        if (std::fflush(stream) != 0) return false;
        to = cookie->target;
    }
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), to) != bytes.size()) return false;
    return to == stream || std::fflush(to) == 0;
}

NamedMessage& NamedMessage::add(std::string_view bytes, bool as_typed) {
    if (!pieces_.empty() && pieces_.back().second == as_typed) {
        pieces_.back().first += bytes;
    } else {
        pieces_.emplace_back(std::string(bytes), as_typed);
    }
    return *this;
}

bool NamedMessage::write(std::FILE* stream) const {
    bool written = true;
    for (const auto& [bytes, as_typed] : pieces_) {
        if (as_typed) {
            written = write_as_typed(stream, bytes) && written;
        } else if (!bytes.empty()) {
            written = std::fwrite(bytes.data(), 1, bytes.size(), stream) == bytes.size() && written;
        }
    }
    return written;
}

void append_in_locale(std::string& bytes, std::string_view text, bool utf8) {
    if (!utf8) {
        bytes += text;
        return;
    }
    Cp932ToUtf8 converter;
    converter.convert(text, bytes);
    converter.finish(bytes);
}

std::string in_locale(std::string_view text, bool utf8) {
    std::string bytes;
    append_in_locale(bytes, text, utf8);
    return bytes;
}

LocaleOutput::LocaleOutput(Conversion conversion) : utf8_(locale_wants_utf8()) {
    if (conversion != Conversion::streams || !utf8_) return;
    if (std::FILE* out = open_utf8_stream(stdout)) out_ = out;
    if (std::FILE* err = open_utf8_stream(stderr)) {
        err_ = err;
        std::setvbuf(err_, nullptr, _IONBF, 0);
    }
}

LocaleOutput::~LocaleOutput() {
    if (out_ != stdout) std::fclose(out_);
    std::fflush(stdout);
    if (err_ != stderr) std::fclose(err_);
}

bool write_converted(int fd, std::string_view bytes, bool utf8) {
    std::string converted;
    if (utf8) {
        append_in_locale(converted, bytes, true);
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
