#include "kvnotify/options.h"

#include <algorithm>

#include "common/input_posix.h"
#include "common/command_line_posix.h"
#include "common/utf8_input.h"
#include "kvnotify/texts.h"

namespace kalvio::notify {

namespace {

constexpr int most_minutes = 546;

ArgsResult refused(std::string_view message, const std::string& argument) {
    return {ArgsOutcome::refused, std::string(message), argument};
}

}  // namespace

int read_minutes(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    if (i < text.size() && text[i] == '+') ++i;
    if (i == text.size()) return -1;
    int value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return -1;
        value = value * 10 + (text[i] - '0');
        if (value > most_minutes) return -1;
    }
    return value;
}

ArgsResult read_arguments(const std::vector<std::string>& args, bool utf8_locale, NotifyOptions& options) {
    const auto separator = std::find(args.begin(), args.end(), "--");
    switch (first_long_option(std::vector<std::string>(args.begin(), separator))) {
        case LongOption::help: return {ArgsOutcome::usage, {}, {}};
        case LongOption::version: return {ArgsOutcome::version, {}, {}};
        case LongOption::none: break;
    }
    bool file_named = false;
    for (auto it = args.begin(); it != separator; ++it) {
        const std::string& arg = *it;
        const std::optional<CommandOption> option = command_option(arg);
        if (!option) {
            if (file_named) return refused(texts::second_file, arg);
            options.data_path = arg;
            file_named = true;
            continue;
        }
        if (option->asks_for_usage() && option->rest.empty()) return {ArgsOutcome::usage, {}, {}};
        switch (option->folded()) {
            case 'b':
                options.minutes_before = read_minutes(std::string(option->rest));
                if (options.minutes_before < 0) return refused(texts::bad_minutes, arg);
                break;
            case 'n':
                // As the viewer takes it: the characters after the letter, "-n" alone none.
                options.hidden_labels = locale_text(option->rest, utf8_locale);
                break;
            case 'e':
                // The viewer's "no environment": none of its variables concern reminders.
                if (!option->rest.empty()) return refused(texts::unknown_option, arg);
                break;
            default:
                return refused(texts::unknown_option, arg);
        }
    }
    if (separator != args.end()) {
        options.command.assign(separator + 1, args.end());
        if (options.command.empty() || options.command.front().empty()) return refused(texts::no_command, {});
    }
    return {};
}

}  // namespace kalvio::notify
