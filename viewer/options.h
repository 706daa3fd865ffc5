// Start-up: the command line and the environment into ViewerOptions, the usage
// screen and the title line. (The default data path is common/program_path_posix's.)
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "common/environment.h"
#include "common/sjis.h"

namespace kalvio {

struct ViewerRun;

enum class ArgsOutcome {
    listing,        // go on with the listing
    usage,          // -? or -h: the usage screen, status 1
    nothing_taken,  // arguments, none of them taken: the usage screen as an error, status 1
};

// Reads the arguments that follow the program path, in order, into run.options;
// -d moves run.cursor.time and -c empties run.colors. Stops at -? or -h.
ArgsOutcome read_arguments(ViewerRun& run, const std::vector<std::string>& args);

// Copies the text before `delimiter` into run.token_buf and returns the position
// just after the delimiter; nullptr when the text ends first or the field has more
// than `limit` characters.
const char* next_field(ViewerRun& run, const char* text, char delimiter, std::size_t limit);

// A status word from the environment: more than 10 bytes are cut to 10, or to 9
// when the 10th byte begins a double-byte character.
std::string cut_status_word(std::string_view value);

// A user name from USER, AUTHOR or XGE.USER: its first two characters, an escape
// sequence (ESC up to the next 'm') kept wherever the walk meets one, several in a
// row included.
std::string cut_user_name(std::string_view name);

// Takes the status words and the title text from the environment unless -e was
// given; sets run.status_words and run.title_text.
void take_environment(ViewerRun& run, const EnvLookup& env);

// Composes the title line of run.title_text in run.line_buf and prints it through
// the pager; may throw StopListing.
void print_title_line(ViewerRun& run);

// The usage screen with the current page size and data path, on `to`.
void print_usage(ViewerRun& run, std::FILE* to);

}  // namespace kalvio
