// The viewer's command line, environment, title line and usage screen.
#include "viewer/options.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <ctime>

#include "common/utf8_input.h"
#include "common/command_line_posix.h"
#include "common/input_posix.h"
#include "common/output_posix.h"
#include "common/sjis.h"
#include "viewer/columns.h"
#include "schedule/local_time_posix.h"
#include "schedule/lines.h"
#include "viewer/texts.h"
#include "viewer/viewer_run.h"

namespace kalvio {

namespace {

// Each handler gets the text after the option letter and tells whether the
// argument was taken.
using OptionHandler = bool (*)(ViewerRun& run, const char* rest);

bool take_paging(ViewerRun& run, const char* rest) {
    // Only the first character is tested for 0, so -m05 turns paging off as well.
    if (*rest == '\0' || *rest == '0') {
        run.options.paging = false;
    } else if (*rest == 'l' || *rest == 'L') {
        run.options.page_per_label = false;
    } else {
        run.options.page_lines = static_cast<std::int16_t>(atoi16(rest) - 1);
        run.options.page_lines_chosen = true;
    }
    return true;
}

bool take_modes(ViewerRun& run, const char* rest) {
    // A bare -t changes nothing and is not taken, but leaves earlier arguments taken.
    if (*rest == '\0') return false;
    for (int day = 0; day < 3 && rest[day] != '\0'; ++day) {
        const unsigned digit = static_cast<unsigned>(rest[day] - '0');
        run.options.show_modes[day] = static_cast<std::uint8_t>(digit & (show_entries_bit | show_programs_bit));
    }
    return true;
}

bool take_date(ViewerRun& run, const char* rest) {
    const char* day_text = next_field(run, rest, '/', whole_field);
    if (!day_text) return false;
    std::tm tm{};
    if (!localtime_r(&run.cursor.time, &tm)) return true;
    tm.tm_mon = atoi16(run.token_buf.c_str()) - 1;
    tm.tm_mday = atoi16(day_text);
    // The wall-clock time stays as it was, also across a clock change.
    if (const auto moved = wall_clock_moment(tm)) run.cursor.time = *moved;
    return true;
}

bool take_extra_days(ViewerRun& run, const char* rest) {
    run.options.extra_days = atoi16(rest);
    return true;
}

bool take_no_labels(ViewerRun& run, const char*) {
    run.options.no_labels = true;
    return true;
}

bool take_hidden_labels(ViewerRun& run, const char* rest) {
    run.options.hidden_labels = locale_text(rest, run.options.utf8_locale);
    return true;
}

bool take_no_env(ViewerRun& run, const char*) {
    run.options.no_env = true;
    return true;
}

bool take_no_color(ViewerRun& run, const char*) {
    run.options.no_color = true;
    run.colors = no_colors;
    return true;
}

bool take_soon(ViewerRun& run, const char* rest) {
    run.options.soon_seconds = static_cast<std::int16_t>(atoi16(rest) * 60);
    return true;
}

bool take_show_past(ViewerRun& run, const char*) {
    run.options.hide_past_programs = false;
    return true;
}

bool take_non_pc98(ViewerRun& run, const char*) {
    run.options.non_pc98_colors = true;
    return true;
}

struct OptionRow {
    char letter;  // lower case; the upper case letter selects the same option
    OptionHandler handler;
};

constexpr OptionRow option_table[] = {
    {'m', take_paging},      {'t', take_modes},         {'d', take_date},
    {'a', take_extra_days},  {'l', take_no_labels},     {'n', take_hidden_labels},
    {'e', take_no_env},      {'c', take_no_color},      {'b', take_soon},
    {'o', take_show_past},   {'u', take_non_pc98},
};

OptionHandler find_option(char letter) {
    for (const auto& row : option_table) {
        if (row.letter == letter) return row.handler;
    }
    return nullptr;
}

// The date option written with the slash prefix, /d12/24: nothing but blanks, signs
// and digits around one '/' after the letter. It holds a second '/' and still is no path.
bool is_slash_date(const std::string& arg) {
    if (arg.size() < 3 || arg[0] != '/' || (arg[1] != 'd' && arg[1] != 'D')) return false;
    int slashes = 0;
    for (std::size_t i = 2; i < arg.size(); ++i) {
        const char c = arg[i];
        if (c == '/') {
            ++slashes;
        } else if (c != ' ' && c != '+' && c != '-' && (c < '0' || c > '9')) {
            return false;
        }
    }
    return slashes == 1;
}

constexpr const char* status_env_names[3] = {"KVONAIR", "KVEND", "KVSOON"};
constexpr const char* user_env_names[4] = {"KVUSER", "USER", "AUTHOR", "XGE.USER"};
constexpr const char* calendar_env_name = "KVCALENDAR";
constexpr std::size_t status_word_limit = 10;
constexpr std::size_t owner_part_size = 4;  // the banner's first two double-byte characters
constexpr std::string_view title_lead = "==== ";
// The "=" after the title and its blank fill the title line to line_width columns.
constexpr std::size_t title_fill_width = line_width - title_lead.size() - 1;
static_assert(title_fill_width == 73);

// Bytes of the character that begins with `c`: a byte that is no character by
// itself is taken as the first of two.
std::size_t char_size(char c) { return is_single_byte(static_cast<unsigned char>(c)) ? 1 : 2; }

void write_line(std::FILE* to, const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), to);
    std::fputc('\n', to);
}

}  // namespace

ArgsOutcome read_arguments(ViewerRun& run, const std::vector<std::string>& args) {
    bool args_taken = false;
    for (const std::string& arg : args) {
        const std::optional<CommandOption> option = command_option(arg, is_slash_date(arg));
        if (!option) {
            run.options.data_path = arg;
            run.options.data_path_named = true;
            args_taken = true;
            continue;
        }
        if (option->asks_for_usage()) return ArgsOutcome::usage;
        if (OptionHandler handler = option->letter ? find_option(option->folded()) : nullptr) {
            // Options read their text as a C string, as they did on the command line.
            if (handler(run, arg.c_str() + 2)) args_taken = true;
        }
    }
    return !args.empty() && !args_taken ? ArgsOutcome::nothing_taken : ArgsOutcome::listing;
}

std::string cut_status_word(std::string_view value) {
    if (value.size() <= status_word_limit) return std::string(value);
    // Only a walk from the start tells whether the 10th byte begins a double-byte
    // character or ends one; the cut must not split a character either way.
    std::size_t start = 0;  // where the character holding the 10th byte begins
    for (std::size_t next = 0; next < status_word_limit; next += char_size(value[next])) start = next;
    const bool splits = start == status_word_limit - 1 && char_size(value[start]) == 2;
    return std::string(value.substr(0, splits ? status_word_limit - 1 : status_word_limit));
}

std::string cut_user_name(std::string_view name) {
    std::size_t pos = 0;
    for (int count = 0; count < 2 && pos < name.size(); ++count) {
        // Sequences in a row all stay whole: an ESC is never counted as a character.
        while (pos < name.size() && name[pos] == '\x1b') {
            const std::size_t m = name.find('m', pos + 1);
            pos = m == std::string_view::npos ? name.size() : m + 1;
        }
        if (pos >= name.size()) break;
        pos += char_size(name[pos]);
    }
    return std::string(name.substr(0, std::min(pos, name.size())));
}

void take_environment(ViewerRun& run, const EnvLookup& env) {
    run.title_text = texts::banner;
    if (run.options.no_env) return;
    // Only the exact word "table" gives the fixed table; anything else keeps the law.
    if (auto value = env(calendar_env_name)) run.options.table_calendar = *value == "table";
    for (int slot = 0; slot < 3; ++slot) {
        if (auto value = env(status_env_names[slot])) {
            run.status_words[slot] = cut_status_word(locale_text(*value, run.options.utf8_locale));
        }
    }
    for (int i = 0; i < 4; ++i) {
        auto value = env(user_env_names[i]);
        if (!value) continue;
        const std::string name = locale_text(*value, run.options.utf8_locale);
        // KVUSER is the user's own choice for the title and is used whole.
        run.title_text = i == 0 ? name : cut_user_name(name);
        run.title_text += texts::banner.substr(owner_part_size);
        return;
    }
}

void print_title_line(ViewerRun& run) {
    const std::size_t n = run.title_text.size();
    run.line_buf = run.colors.frame;
    run.line_buf += title_lead;
    run.line_buf += run.colors.text[0];
    run.line_buf += run.title_text;
    run.line_buf += run.colors.frame;
    run.line_buf += ' ';
    if (n < title_fill_width) append_padding(run, run.line_buf, title_fill_width - n, '=');
    run.line_buf += run.colors.reset;
    print_line(run);
}

void print_usage(ViewerRun& run, std::FILE* to) {
    std::string line(run.colors.text[0]);
    line += texts::banner;
    line += run.colors.reset;
    write_line(to, line);
    write_line(to, std::string(texts::credit));
    for (std::string_view text : texts::usage_lines) write_line(to, std::string(text));
    // The 16-bit field plus one in int arithmetic: after -m-32768 it shows 32768.
    const int page_size = run.options.page_lines + 1;
    NamedMessage defaults;
    defaults += texts::usage_default_prefix;
    defaults += std::to_string(page_size);
    defaults += texts::usage_default_middle;
    defaults.name(run.options.data_path);
    defaults += "\n";
    defaults.write(to);
    write_line(to, std::string());
}

const char* next_field(ViewerRun& run, const char* text, char delimiter, std::size_t limit) {
    const char* end = find_field_end(text, delimiter, limit);
    if (!end) return nullptr;
    run.token_buf.assign(text, static_cast<std::size_t>(end - text));
    return end + 1;
}

}  // namespace kalvio
