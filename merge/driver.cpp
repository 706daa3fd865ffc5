#include "merge/driver.h"

#include <cerrno>
#include <cstring>
#include <new>
#include <stdexcept>
#include <vector>

#include "common/utf8_input.h"
#include "common/failure_reason_posix.h"
#include "common/input_posix.h"
#include "common/long_options.h"
#include "common/program_path_posix.h"
#include "merge/encoding_check.h"
#include "merge/passes.h"
#include "merge/nul_check.h"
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
        if (is_option_argument(arg)) {
            char letter = arg.size() > 1 ? arg[1] : '\0';
            if (letter >= 'A' && letter <= 'Z') letter = static_cast<char>(letter - 'A' + 'a');
            const std::string rest = arg.size() > 2 ? arg.substr(2) : std::string();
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

std::string temp_dir_from(const EnvLookup& env) {
    std::string dir = "/tmp";
    for (const char* name : {"TEMP", "TMP", "TMPDIR"}) {
        const std::optional<std::string> value = env(name);
        if (value && !value->empty()) {
            dir = *value;
            break;
        }
    }
    if (!dir.ends_with('/')) dir += '/';
    return dir;
}

namespace {

std::string temp_name(const std::string& dir, Temp temp) {
    return dir + std::string(t::temp_prefix) + std::to_string(static_cast<int>(temp)) + std::string(t::temp_suffix);
}

// Closes every open file, drops an unfinished output and removes the temporary
// files and their directory. Run once, by CleanUpAtEnd, on every way out.
void clean_up(MergeRun& run) {
    for (TextSlot& slot : run.file_slots) slot.close();
    run.output.abandon();
    for (Temp temp : every_temp) {
        if (run.temp_made[temp]) run.private_dir.remove(temp_name("", temp).c_str());
        run.temp_made[temp] = false;
    }
    run.private_dir.remove_dir();
}

// Failure messages, after whatever the run has said so far.
void complain(MergeRun& run, std::string_view text) { warn(run, text); }

// A warning that names files, after whatever run.out holds so far.
void warn(MergeRun& run, const NamedMessage& message) {
    warn(run, std::string_view());
    message.write(run.err);
}

// A file name in a failure message, as the user typed it.
void complain_name(MergeRun& run, std::string_view name) {
    warn(run, std::string_view());
    write_as_typed(run.err, name);
}

// A file name in a progress message.
void say_name(MergeRun& run, std::string_view name) { write_as_typed(run.out, name); }

// The end of a failure message: the reason, when a system call failed, and the line end.
void complain_reason(MergeRun& run, int reason) {
    if (reason != 0) complain(run, reason_suffix(reason));
    complain(run, "\n");
}

// The usage screen, naming the data file used when none is named.
void say_usage(std::FILE* to, const MergeRun& run) {
    auto put = [to](std::string_view text) { std::fwrite(text.data(), 1, text.size(), to); };
    for (std::string_view line : t::usage_head) put(line);
    put(t::usage_default_before);
    write_as_typed(to, run.default_data);
    put(t::usage_default_after);
    for (std::string_view line : t::usage_tail) put(line);
}

// The usage screen that follows a failure.
void print_merge_usage(MergeRun& run) {
    complain(run, {});
    say_usage(run.err, run);
}

int fail(MergeRun& run) {
    // A read or write that a signal cut short failed for the signal's sake, not
    // the file's: the run ends as interrupted, without a message about the data.
    if (interrupt_requested()) run.failure = Failure::interrupted;
    switch (run.failure) {
    case Failure::write:
        complain(run, t::write_failure);
        complain_reason(run, run.failure_reason);
        break;
    case Failure::read:
        complain(run, t::read_failure);
        complain_reason(run, run.failure_reason);
        break;
    case Failure::entry_limit:
        complain(run, t::entry_limit_before);
        complain(run, std::to_string(EntryStore::max_entries - 1));
        complain(run, t::entry_limit_after);
        break;
    case Failure::report:
        complain(run, t::report_failure);
        complain_reason(run, run.failure_reason);
        break;
    case Failure::none:
    case Failure::interrupted: break;
    }
    return 1;
}

// `reason`: the errno of the write, flush or close that failed; 0 when none did.
int fail_write(MergeRun& run, int reason) {
    set_failure(run, Failure::write, reason);
    return fail(run);
}

// `reason`: why, as the message gives it in parentheses (empty: no reason);
// unless given, the reason of errno as the failed open left it.
int fail_open(MergeRun& run, std::string_view kind, const std::string& name,
              const std::string& reason = failure_reason(errno)) {
    // An open that a signal cut short (a pipe waiting for its other end) is no
    // file that cannot be opened.
    if (interrupt_requested()) return fail(run);
    complain(run, kind);
    complain(run, t::open_failure);
    complain_name(run, name);
    if (!reason.empty()) {
        complain(run, t::reason_open);
        complain(run, reason);
        complain(run, t::reason_close);
    }
    complain(run, "\n");
    print_merge_usage(run);
    return 1;
}

// Opens a file to read into `slot`; false when it can't be.
bool open_input(MergeRun& run, Slot slot, const std::string& name) {
    std::FILE* file = open_for_reading(name);
    if (!file) return false;
    run.file_slots[slot].file = OpenFile(file);
    run.file_slots[slot].reader.emplace(file);
    return true;
}

// Opens `temp` into `slot`: creates it with `create_mode`, or without one opens it
// again for reading. Refused when the private folder is no longer where it
// was made, so a run that someone tampers with stops with a message.
enum class TempOpen { ok, failed, replaced };

TempOpen open_temporary(MergeRun& run, Slot slot, Temp temp, const char* create_mode) {
    if (!run.private_dir.in_place()) return TempOpen::replaced;
    const std::string name = temp_name("", temp);
    std::FILE* file = create_mode ? run.private_dir.create(name.c_str(), create_mode)
                                  : run.private_dir.reopen(name.c_str());
    if (!file) return TempOpen::failed;
    if (create_mode) run.temp_made[temp] = true;
    run.file_slots[slot].file = OpenFile(file);
    if (!create_mode) run.file_slots[slot].reader.emplace(file);
    return TempOpen::ok;
}

// Fails the run for `temp` when open_temporary did not give it.
int fail_temporary(MergeRun& run, Temp temp, TempOpen why) {
    const int reason = errno;
    return fail_open(run, t::kind_temporary, run.temp_names[temp],
                     why == TempOpen::replaced ? std::string(t::folder_replaced) : failure_reason(reason));
}

// Prints the files the run works on, settling the null addition input of -s and
// the default output on the way.
void settle_file_names(MergeRun& run) {
    const MergeOptions& o = run.options;
    say(run, o.difference ? t::data_file1_label : t::data_file_label);
    say_name(run, o.data_path);
    say(run, "\n");
    if (o.sort_all && o.addition_path.empty()) {
        run.options.addition_path = t::null_device;
        run.null_addition = true;
        say(run, t::no_addition);
    } else {
        say(run, o.difference ? t::data_file2_label : t::addition_file_label);
        say_name(run, o.addition_path);
        say(run, "\n");
    }
    if (o.output_path.empty()) run.options.output_path = o.data_path;
    say(run, t::output_file_label);
    say_name(run, o.output_path);
    say(run, "\n");
    if (o.sort_all) say(run, t::sorting_all);
}

// Makes the temporary files and runs every pass, ending with the finished text
// in staging_file and no file open.
int build_staging(MergeRun& run) {
    switch (run.private_dir.make(run.temp_dir)) {
    case PrivateDir::Made::made: break;
    case PrivateDir::Made::failed: return fail_open(run, t::kind_temporary, temp_name(run.temp_dir, Temp::data_copy));
    case PrivateDir::Made::replaced:
        return fail_open(run, t::kind_temporary, temp_name(run.temp_dir, Temp::data_copy),
                         std::string(t::folder_replaced));
    }
    for (Temp temp : every_temp) run.temp_names[temp] = temp_name(run.private_dir.path() + "/", temp);

    // Each input, its copy, and the slot the copy is read from afterwards.
    struct Copy {
        Slot input;
        Temp copy;
    };
    constexpr Copy copies[] = {{Slot::data, Temp::data_copy}, {Slot::addition, Temp::addition_copy}};
    for (const Copy& c : copies) {
        if (const TempOpen got = open_temporary(run, Slot::out, c.copy, "w"); got != TempOpen::ok) {
            return fail_temporary(run, c.copy, got);
        }
        if (!copy_pass(run, c.input)) return fail(run);
        if (!run.file_slots[Slot::out].close()) return fail_write(run, errno);
    }

    if (const TempOpen got = open_temporary(run, Slot::store, Temp::entry_store_file, "w+b"); got != TempOpen::ok) {
        return fail_temporary(run, Temp::entry_store_file, got);
    }
    run.store.attach(run.file_slots[Slot::store].file.get());
    if (const TempOpen got = open_temporary(run, Slot::out, Temp::staging_file, "w"); got != TempOpen::ok) {
        return fail_temporary(run, Temp::staging_file, got);
    }

    for (const Copy& c : copies) {
        if (!header_pass(run, c.input)) return fail(run);
        run.file_slots[c.input].close();  // only read: its close can lose nothing
    }
    for (const Copy& c : copies) {
        if (const TempOpen got = open_temporary(run, c.input, c.copy, nullptr); got != TempOpen::ok) {
            return fail_temporary(run, c.copy, got);
        }
    }

    say(run, t::searching_existing);
    if (!existing_label_pass(run)) return fail(run);
    say(run, t::searching_new);
    if (!new_label_pass(run)) return fail(run);

    // Of these only staging_file holds what the run still needs.
    run.file_slots[Slot::data].close();
    run.file_slots[Slot::addition].close();
    run.file_slots[Slot::store].close();
    run.store.attach(nullptr);
    if (!run.file_slots[Slot::out].close()) return fail_write(run, errno);
    return 0;
}

enum class InputCheck { text, refused, failed };

// Names each of the data and addition files that holds a NUL byte; `failed`, with
// run.failure set, when one can't be read or a signal stops the look.
InputCheck check_inputs_for_nul(MergeRun& run) {
    InputCheck result = InputCheck::text;
    for (Slot slot : {Slot::data, Slot::addition}) {
        const TextSlot& s = run.file_slots[slot];
        if (s.empty_input) continue;
        switch (check_for_nul(s.file.get())) {
        case NulCheck::read_error: set_failure(run, Failure::read, errno); return InputCheck::failed;
        case NulCheck::stopped: run.failure = Failure::interrupted; return InputCheck::failed;
        case NulCheck::holds_nul: {
            NamedMessage message;
            message += t::not_text;
            message.name(slot == Slot::data ? run.options.data_path : run.options.addition_path);
            message += "\n";
            warn(run, message);
            result = InputCheck::refused;
            break;
        }
        case NulCheck::no_nul:
        case NulCheck::not_seekable: break;
        }
    }
    return result;
}

// Each file keeps to one encoding and the data and addition files share it; false
// (message printed, run.failure set when a file could not be read) when they don't.
bool check_encodings(MergeRun& run) {
    EncodingMix mix;
    const EncodingCheck check = settle_encoding(run, mix);
    if (check == EncodingCheck::agreed) return true;
    if (check == EncodingCheck::failed) return false;
    if (check == EncodingCheck::mixed) {
        complain(run, t::mixed_file);
        complain_name(run, mix.slot == Slot::data ? run.options.data_path : run.options.addition_path);
        complain(run, t::mixed_line_before);
        complain(run, std::to_string(mix.line));
        complain(run, t::mixed_line_after);
        complain(run, "\n");
        complain(run, mix.mostly_utf8 ? t::cp932_name : t::utf8_name);
        complain(run, t::mixed_hint_lines);
        complain(run, std::to_string(mix.other_lines));
        complain(run, t::mixed_hint_iconv);
        complain(run, mix.mostly_utf8 ? t::to_utf8_options : t::to_cp932_options);
        complain(run, t::mixed_hint_after);
        complain(run, mix.mostly_utf8 ? t::utf8_name : t::cp932_name);
        complain(run, t::mixed_hint_end);
        return false;
    }
    const bool data_is_utf8 = check == EncodingCheck::data_is_utf8;
    complain(run, t::mixed_encodings);
    complain(run, t::utf8_file_label);
    complain_name(run, data_is_utf8 ? run.options.data_path : run.options.addition_path);
    complain(run, "\n");
    complain(run, t::cp932_file_label);
    complain_name(run, data_is_utf8 ? run.options.addition_path : run.options.data_path);
    complain(run, "\n");
    return false;
}

// The finished text replaces the output as a whole, or not at all.
int write_output(MergeRun& run) {
    say(run, t::writing_output);
    if (const TempOpen got = open_temporary(run, Slot::data, Temp::staging_file, nullptr); got != TempOpen::ok) {
        return fail_temporary(run, Temp::staging_file, got);
    }
    if (!run.output.open(run.options.output_path)) return fail_open(run, t::kind_output, run.options.output_path);
    // The data file's mark stays at the start of its rewritten text.
    if (run.data_marked &&
        std::fwrite(utf8_mark.data(), 1, utf8_mark.size(), run.output.file()) != utf8_mark.size()) {
        return fail_write(run, errno);
    }
    std::string_view line;
    for (;;) {
        const LineStatus status = read_line(run, Slot::data, line);
        if (status == LineStatus::failed) return fail(run);
        if (status == LineStatus::end) break;
        if (!write_line_to(run, run.output.file(), line, run.output_line_end)) return fail(run);
    }
    run.file_slots[Slot::data].close();
    if (interrupt_requested()) {
        run.failure = Failure::interrupted;
        return fail(run);
    }
    // A run whose messages can't be read changes nothing.
    if (!report_written(run)) return fail(run);
    if (!run.output.commit()) return fail_write(run, errno);
    return 0;
}

// The output ends every line with a lone LF when the data file's first line does,
// else with CR LF (also when it has no line end at all). A file that can't be set
// back to its start is not looked at. False (run.failure set) when a read fails.
bool settle_line_end(MergeRun& run) {
    std::FILE* file = run.file_slots[Slot::data].file.get();
    if (std::fseek(file, 0, SEEK_SET) != 0) return true;
    std::vector<char> bytes(text_chunk_size);
    char last_before = '\0';  // the byte before the chunk, for a CR LF that it splits
    for (;;) {
        if (interrupt_requested()) {
            run.failure = Failure::interrupted;
            return false;
        }
        const TextChunk chunk = read_text_chunk(file, bytes.data(), bytes.size());
        const char* lf = static_cast<const char*>(std::memchr(bytes.data(), '\n', chunk.size));
        if (lf) {
            if ((lf == bytes.data() ? last_before : lf[-1]) != '\r') run.output_line_end = "\n";
            break;
        }
        if (chunk.size > 0) last_before = bytes[chunk.size - 1];
        if (chunk.last) break;
    }
    std::clearerr(file);
    if (std::fseek(file, 0, SEEK_SET) != 0) {
        set_failure(run, Failure::read, errno);
        return false;
    }
    return true;
}

// Says what the run has left out, before its finished message.
void say_comments_left_out(MergeRun& run) {
    if (run.comments_left_out == 0) return;
    std::string text(t::comments_left_before);
    text += std::to_string(run.comments_left_out);
    text += t::comments_left_after;
    warn(run, text);
}

// The first merge into the default data file in the user's data folder makes the
// file (and its folders) when it is not there yet, and says so. A data file that is
// named, one the run only reads (-d, -o elsewhere) or only sorts (-s alone) is
// never made. 1 when it
// can't be made (the open failure, with the reason).
int make_default_data_file(MergeRun& run, const EnvLookup& env) {
    const std::string& path = run.options.data_path;
    if (run.options.difference || run.null_addition || run.options.output_path != path ||
        path != user_data_path(env) || !nothing_at(path)) {
        return 0;
    }
    // An addition file that isn't there fails the run as it would with a data file:
    // nothing is made for it.
    if (!exists_at(run.options.addition_path)) return fail_open(run, t::kind_addition, run.options.addition_path);
    if (!make_first_data_file(path, run.first_data)) return fail_open(run, t::kind_data, path);
    if (run.first_data.made) {
        NamedMessage message;
        message += t::first_data_file;
        message.name(path);
        message += "\n";
        warn(run, message);
    }
    return 0;
}

// The run, from the banner on.
int merge_steps(MergeRun& run, const std::vector<std::string>& args, const std::string& program_path,
                const EnvLookup& env) {
    run.default_data = default_data_path(program_path, env);
    switch (first_long_option(args)) {
    case LongOption::help:
        say_usage(run.out, run);
        return report_written(run) ? 0 : fail(run);
    case LongOption::version:
        say(run, t::version_line);
        return report_written(run) ? 0 : fail(run);
    case LongOption::none: break;
    }
    say(run, t::banner);
    say(run, t::credit);
    NamedMessage warnings;
    std::string refused;
    const Arguments taken = args.empty() ? Arguments::usage : take_arguments(args, run.options, warnings, refused);
    warn(run, warnings);
    switch (taken) {
    case Arguments::usage:
        // Asked for (no arguments, -? or -h): no error.
        say_usage(run.out, run);
        return report_written(run) ? 1 : fail(run);
    case Arguments::unknown:
        complain(run, t::unknown_option);
        complain_name(run, refused);
        complain(run, "\n");
        print_merge_usage(run);
        return 1;
    case Arguments::taken: break;
    }
    const bool data_named = !run.options.data_path.empty();
    if (!data_named) run.options.data_path = run.default_data;
    if (run.options.difference && (run.options.addition_path.empty() || run.options.output_path.empty())) {
        complain(run, t::difference_needs);
        return fail_write(run, 0);
    }
    settle_file_names(run);
    // Nothing is opened for a run that can't tell what it does.
    if (!report_written(run)) return fail(run);
    if (!data_named && make_default_data_file(run, env) != 0) return 1;

    if (!open_input(run, Slot::data, run.options.data_path)) return fail_open(run, t::kind_data, run.options.data_path);
    if (run.null_addition) {
        run.file_slots[Slot::addition].empty_input = true;
    } else if (!open_input(run, Slot::addition, run.options.addition_path)) {
        return fail_open(run, t::kind_addition, run.options.addition_path);
    }

    switch (check_inputs_for_nul(run)) {
    case InputCheck::failed: return fail(run);
    case InputCheck::refused: print_merge_usage(run); return 1;
    case InputCheck::text: break;
    }
    if (!check_encodings(run)) return fail(run);
    if (!settle_line_end(run)) return fail(run);

    run.temp_dir = temp_dir_from(env);
    say(run, t::making_temporaries);
    if (build_staging(run) != 0) return 1;
    if (write_output(run) != 0) return 1;
    say_comments_left_out(run);
    say(run, t::finished);
    // The output is in place by now; the status still tells that the report is not.
    return report_written(run) ? 0 : fail(run);
}

// A failed allocation is a failure like any other. What the run holds goes first,
// so that the message has room.
int fail_for_memory(MergeRun& run) {
    for (TextSlot& slot : run.file_slots) slot.close();
    run.store.release();
    for (std::string* buffer : {&run.compare_buf_a, &run.compare_buf_b, &run.fetch_buf, &run.current_label}) {
        std::string().swap(*buffer);
    }
    decltype(run.known_labels)().swap(run.known_labels);
    decltype(run.known_label_set)().swap(run.known_label_set);
    decltype(run.addition_labels)().swap(run.addition_labels);
    set_failure(run, Failure::read, ENOMEM);
    try {
        return fail(run);
    } catch (const std::bad_alloc&) {
        return 1;  // not even the message fits; the temporary files are gone all the same
    }
}

}  // namespace

namespace {

// Cleans up when the run is over, however it ends: finished, failed, stopped by a
// signal or by a failed allocation.
class CleanUpAtEnd {
public:
    explicit CleanUpAtEnd(MergeRun& run) : run_(run) {}
    CleanUpAtEnd(const CleanUpAtEnd&) = delete;
    CleanUpAtEnd& operator=(const CleanUpAtEnd&) = delete;
    ~CleanUpAtEnd() {
        try {
            clean_up(run_);
        } catch (const std::bad_alloc&) {
            // Only finding a directory that someone moved needs memory; the files in
            // it are gone by then.
        }
    }

private:
    MergeRun& run_;
};

}  // namespace

int run_merge(const std::vector<std::string>& args, const std::string& program_path,
              const EnvLookup& env, std::FILE* out, std::FILE* err) {
    MergeRun run;
    const CleanUpAtEnd cleaning(run);
    run.out = out;
    run.err = err ? err : out;
    int status;
    try {
        status = merge_steps(run, args, program_path, env);
    } catch (const std::bad_alloc&) {
        status = fail_for_memory(run);
    } catch (const std::length_error&) {  // a line longer than a string can ever hold
        status = fail_for_memory(run);
    }
    // A first data file that the failed run has put nothing in goes again.
    if (status != 0) remove_first_data_file(run.options.data_path, run.first_data);
    return status;
}

}  // namespace kalvio
