#include "merge/arguments.h"

#include <optional>

#include "common/command_line_posix.h"
#include "merge/texts.h"

namespace kalvio {

namespace t = merge_texts;

namespace {

// A lone -o or -f sets an empty name; the file name meant for it, typed after a
// blank, becomes a positional argument instead.
void warn_lone_option(const std::string& arg, std::string_view word, NamedMessage& warnings) {
    warnings.name(arg);
    warnings += t::lone_option;
    warnings.name(arg);
    warnings += word;
    warnings += t::lone_option_end;
}

}  // namespace

Arguments take_arguments(const std::vector<std::string>& args, MergeOptions& options, NamedMessage& warnings,
                         std::string& refused) {
    for (const std::string& arg : args) {
        if (const std::optional<CommandOption> option = command_option(arg)) {
            const char letter = option->folded();
            const std::string rest(option->rest);
            // The one program here that rewrites the user's file does nothing it
            // has to guess: -dry is no -d, and --dry-run (its letter '-') no option.
            const bool known = letter == '?' || letter == 'h' || letter == 'o' || letter == 'f' ||
                               ((letter == 's' || letter == 'd') && rest.empty());
            if (!known) {
                refused = arg;
                return Arguments::unknown;
            }
            switch (letter) {
            case '?':
            case 'h': return Arguments::usage;
            case 'o':
                options.output_path = rest;
                if (rest.empty()) warn_lone_option(arg, t::lone_output_word, warnings);
                break;
            case 'f':
                options.data_path = rest;
                if (rest.empty()) warn_lone_option(arg, t::lone_data_word, warnings);
                break;
            case 'd': options.difference = true; [[fallthrough]];
            case 's': options.sort_all = true; break;
            default: break;
            }
        } else if (options.data_path.empty()) {
            if (!options.addition_path.empty()) options.data_path = options.addition_path;
            options.addition_path = arg;
        } else if (options.addition_path.empty()) {
            options.addition_path = arg;
        } else {
            warnings += t::unused_file;
            warnings.name(arg);
            warnings += "\n";
        }
    }
    return Arguments::taken;
}

}  // namespace kalvio
