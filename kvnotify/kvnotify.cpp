// kvnotify's run: the command line, the schedule read as the viewer reads it, and a
// wait of a second at a time in which the clock, the file and the signals are looked
// at and each reminder that has come is handed to its command.
#include "kvnotify/kvnotify.h"

#include <cerrno>
#include <csignal>
#include <deque>
#include <new>
#include <string_view>

#include "common/failure_reason_posix.h"
#include "common/output_posix.h"
#include "common/program_path_posix.h"
#include "kvnotify/events_posix.h"
#include "kvnotify/options.h"
#include "kvnotify/reminders.h"
#include "kvnotify/texts.h"
#include "schedule/data_file.h"
#include "schedule/texts.h"

namespace kalvio::notify {

namespace {

// The longest a command may run before it is stopped, so one that hangs holds up no
// reminder after it for long.
constexpr int command_seconds_at_most = 30;
// The announced reminders are kept a day past their start: a clock set back by less
// than that finds them again.
constexpr std::time_t announced_kept_seconds = 86400;

struct Command {
    pid_t pid = -1;
    std::string name;  // as typed, for the reports
    std::int64_t deadline_ms = 0;
    bool stopped = false;  // killed for taking too long
};

struct NotifyRun {
    NotifyOptions options;
    std::string default_path;  // the usage screen's, whatever the command line names
    ReadSettings settings;
    EnvLookup env;
    std::FILE* out = nullptr;
    std::FILE* err = nullptr;
    bool utf8_locale = false;

    Announced announced;
    ReminderList list;
    std::deque<Reminder> ready;  // due, waiting for the command before them
    Command command;

    // What the last read saw.
    PathStamp read_stamp;
    int read_date = 0;          // yyyymmdd of the local date it was read for
    std::time_t last_seen = 0;  // the clock at the last look
};

// A report on standard error: `before` (CP932), `name` as the user typed it, `after`.
void report(const NotifyRun& run, std::string_view before, std::string_view name = {}, std::string_view after = {}) {
    std::string line = in_locale(before, run.utf8_locale);
    line += name;
    line += in_locale(after, run.utf8_locale);
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), run.err);
    std::fflush(run.err);
}

void print_usage(const NotifyRun& run, std::FILE* to) {
    std::string text;
    for (std::string_view line : texts::usage_lines) text += in_locale(line, run.utf8_locale);
    text += in_locale(texts::usage_default, run.utf8_locale);
    text += run.default_path;
    text += '\n';
    std::fwrite(text.data(), 1, text.size(), to);
    std::fflush(to);
}

int local_date(std::time_t moment) {
    std::tm tm{};
    if (!localtime_r(&moment, &tm)) return 0;
    return (tm.tm_year + 1900) * 10000 + (tm.tm_mon + 1) * 100 + tm.tm_mday;
}

// Reads the schedule for the day of `now`. False, with the failure reported, when it
// can't be opened or read to its end; what was read before a read error is kept.
bool read_schedule(NotifyRun& run, std::time_t now) {
    const std::string& path = run.options.data_path;
    run.read_stamp = path_stamp(path);
    run.read_date = local_date(now);
    run.last_seen = now;
    run.announced.forget_before(now - announced_kept_seconds);
    std::FILE* file = open_data_file(path);
    if (!file) {
        const int error = errno;
        run.list = ReminderList{};
        report(run, {}, path, std::string(schedule_texts::open_failure) + reason_suffix(error));
        return false;
    }
    LineReader::Status status;
    int error = 0;
    {
        DataLines lines(file);
        status = read_reminders(lines.reader(), run.settings, now, run.announced, run.list);
        error = errno;
    }
    std::fclose(file);
    if (status == LineReader::Status::error) {
        report(run, texts::read_failure, path, reason_suffix(error));
        return false;
    }
    return true;
}

// Whether the schedule must be read again: the file changed (a rename over it
// included), the date is another (midnight, or a clock set to another day), the clock
// went back, or the reminders kept run out before the ones left out.
bool must_read_again(const NotifyRun& run, std::time_t now) {
    if (!(path_stamp(run.options.data_path) == run.read_stamp)) return true;
    if (local_date(now) != run.read_date || now < run.last_seen) return true;
    return !run.list.complete && now >= run.list.complete_until;
}

void report_command_end(const NotifyRun& run, const Command& command, int wait_status) {
    if (command.stopped) return;  // reported when it was stopped
    const int status = exit_status_of(wait_status);
    if (status == 0) return;
    const int signal = signal_of(wait_status);
    std::string after(status > 0 ? texts::exit_status_before : texts::signal_before);
    after += std::to_string(status > 0 ? status : signal);
    after += texts::number_after;
    report(run, texts::command_failed, command.name, after);
}

// The line of a reminder on standard output: "21:00～ ドラマ  8ch".
void write_line(NotifyRun& run, const Reminder& reminder) {
    std::string line = in_locale(reminder.summary, run.utf8_locale);
    line += texts::note_gap;
    line += in_locale(reminder.note, run.utf8_locale);
    line += '\n';
    if (std::fwrite(line.data(), 1, line.size(), run.out) != line.size() || std::fflush(run.out) != 0) {
        const int error = errno;
        std::clearerr(run.out);
        report(run, std::string(texts::output_failure) + reason_suffix(error));
    }
}

void announce(NotifyRun& run, const Reminder& reminder) {
    std::vector<std::string> args;
    std::optional<std::string> program;
    const std::optional<std::string> search_path = run.env("PATH");
    if (run.options.command.empty()) {
        program = find_program(std::string(texts::notifier), search_path);
        if (!program) {
            write_line(run, reminder);
            return;
        }
        args = {std::string(texts::notifier), std::string(texts::notifier_app_name), "--"};
    } else {
        args = run.options.command;
        program = find_program(args.front(), search_path);
    }
    const std::string name = args.front();
    args.push_back(in_locale(reminder.summary, run.utf8_locale));
    args.push_back(in_locale(reminder.note, run.utf8_locale));
    const Started started = program ? start_command(*program, args) : Started{-1, ENOENT};
    if (started.pid < 0) {
        report(run, texts::command_not_started, name, reason_suffix(started.error));
        return;
    }
    run.command = Command{started.pid, name, steady_milliseconds() + command_seconds_at_most * 1000, false};
}

// Reaps the running command when it has ended, and stops it when it has run too long.
void look_at_command(NotifyRun& run) {
    Command& command = run.command;
    if (command.pid < 0) return;
    if (const std::optional<int> status = command_status(command.pid)) {
        report_command_end(run, command, *status);
        command = Command{};
        return;
    }
    if (!command.stopped && steady_milliseconds() >= command.deadline_ms) {
        signal_command(command.pid, SIGKILL);
        command.stopped = true;
        report(run, std::string(texts::command_stopped_before) + std::to_string(command_seconds_at_most) +
                        std::string(texts::command_stopped_after),
               command.name);
    }
}

// Until the clock's next whole second, or sooner when the command's time runs out.
int wait_milliseconds(const NotifyRun& run, const WallTime& now) {
    int wait = static_cast<int>(1000 - now.nanoseconds / 1000000);
    if (run.command.pid >= 0 && !run.command.stopped) {
        const std::int64_t left = run.command.deadline_ms - steady_milliseconds();
        if (left < wait) wait = static_cast<int>(left < 0 ? 0 : left);
    }
    return wait + 1;
}

int watch(NotifyRun& run, Signals& signals) {
    for (;;) {
        look_at_command(run);
        const WallTime now = wall_time_now();
        if (must_read_again(run, now.seconds)) read_schedule(run, now.seconds);
        run.last_seen = now.seconds;
        take_due(run.list, now.seconds, run.announced, run.ready);
        if (run.command.pid < 0 && !run.ready.empty()) {
            const Reminder reminder = std::move(run.ready.front());
            run.ready.pop_front();
            announce(run, reminder);
            continue;  // the next one at once when this one ran no command
        }
        if (signals.wait(wait_milliseconds(run, now)).stop) {
            if (run.command.pid >= 0) signal_command(run.command.pid, SIGTERM);
            return 0;
        }
    }
}

}  // namespace

int run_kvnotify(const std::vector<std::string>& args, const EnvLookup& env, std::FILE* out, std::FILE* err,
                 bool utf8_locale) {
    NotifyRun run;
    run.env = env;
    run.out = out;
    run.err = err;
    run.utf8_locale = utf8_locale;
    // The same file as the viewer's and the merge's when none is named.
    run.default_path = default_data_path(args.empty() ? std::string() : args[0], env);
    run.options.data_path = run.default_path;

    const std::vector<std::string> options(args.empty() ? args.end() : args.begin() + 1, args.end());
    const ArgsResult parsed = read_arguments(options, utf8_locale, run.options);
    switch (parsed.outcome) {
        case ArgsOutcome::usage:
            print_usage(run, out);
            return 0;
        case ArgsOutcome::version:
            std::fputs(texts::version_line.data(), out);
            return std::fflush(out) == 0 ? 0 : 1;
        case ArgsOutcome::refused:
            report(run, parsed.message, parsed.argument);
            print_usage(run, err);
            return 1;
        case ArgsOutcome::run:
            break;
    }
    run.settings.minutes_before = run.options.minutes_before;
    run.settings.hidden_labels = run.options.hidden_labels;
    try {
        Signals signals;
        if (!signals.open()) {
            report(run, failure_reason(errno));
            return 1;
        }
        // A schedule that can't be read at the start is a mistake to show at once.
        if (!read_schedule(run, wall_time_now().seconds)) return 1;
        return watch(run, signals);
    } catch (const std::bad_alloc&) {
        report(run, failure_reason(ENOMEM));
        return 1;
    }
}

}  // namespace kalvio::notify
