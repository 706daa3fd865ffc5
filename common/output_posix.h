// Output to a person follows the locale: in a UTF-8 locale the CP932 bytes that the
// programs compose are converted to UTF-8 on their way out; otherwise they pass as
// they are. Escape sequences are ASCII and pass unchanged either way.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kalvio {

// Sets LC_CTYPE from the environment and tells whether its codeset is UTF-8. When
// the locale can't be set (it is not installed), the first of LC_ALL, LC_CTYPE and
// LANG that is set and not empty decides by its name alone.
bool locale_wants_utf8();

// Whether a locale name names the UTF-8 codeset: ".UTF-8" or ".utf8" in any case,
// before any "@modifier" (xx_XX.UTF-8, ja_JP.utf8@x).
bool names_utf8_codeset(std::string_view locale_name);

// A stream that converts everything written to it and passes it on to `target`,
// which it neither closes nor owns. Closing it flushes the conversion.
std::FILE* open_utf8_stream(std::FILE* target);

// Writes `bytes` to `stream` as they are, also when it is a stream of
// open_utf8_stream: a file name goes out as the user typed it, not as CP932 text.
bool write_as_typed(std::FILE* stream, std::string_view bytes);

// A message of the program's own texts (CP932, converted on their way out) and
// names as typed (written as they are).
class NamedMessage {
public:
    NamedMessage& operator+=(std::string_view text) { return add(text, false); }
    NamedMessage& name(std::string_view typed) { return add(typed, true); }
    bool empty() const { return pieces_.empty(); }
    // Each piece in turn; true when every write succeeded.
    bool write(std::FILE* stream) const;

private:
    NamedMessage& add(std::string_view bytes, bool as_typed);

    std::vector<std::pair<std::string, bool>> pieces_;  // bytes, written as typed
};

// The program's own text (CP932) appended to `bytes` in the locale's encoding:
// converted to UTF-8 when `utf8` is set, else as it is. For output composed whole
// before it is written.
void append_in_locale(std::string& bytes, std::string_view text, bool utf8);
std::string in_locale(std::string_view text, bool utf8);

// A program's output as its main sets it up: the locale's codeset looked up once
// (locale_wants_utf8), and standard output and standard error as a person reads them.
// With `streams` the program writes its texts through out() and err(), which in a
// UTF-8 locale are streams that convert them (open_utf8_stream; err() unbuffered);
// with `texts` it converts them itself (append_in_locale) and out() and err() are
// stdout and stderr. Whatever was written is flushed when it goes.
class LocaleOutput {
public:
    enum class Conversion { streams, texts };
    explicit LocaleOutput(Conversion conversion);
    LocaleOutput(const LocaleOutput&) = delete;
    LocaleOutput& operator=(const LocaleOutput&) = delete;
    ~LocaleOutput();

    bool utf8() const { return utf8_; }
    std::FILE* out() const { return out_; }
    std::FILE* err() const { return err_; }

private:
    bool utf8_;
    std::FILE* out_ = stdout;
    std::FILE* err_ = stderr;
};

// Writes CP932 bytes to a file descriptor, converted when `utf8` is set; retries
// short writes. Used for the console, which bypasses stdio.
bool write_converted(int fd, std::string_view bytes, bool utf8);

}  // namespace kalvio
