#include "merge/driver.h"

#include "common/encoding.h"
#include "common/input_posix.h"
#include "merge/encoding.h"
#include "merge/passes.h"
#include "merge/texts.h"

namespace kalvio {

namespace t = merge_texts;

LineStatus read_line(MergeRun& run, int slot, std::string_view& line) {
    if (interrupt_requested()) {
        run.failure = Failure::interrupted;
        return LineStatus::failed;
    }
    TextSlot& s = run.file_slots[slot];
    if (s.empty_input) return LineStatus::end;
    switch (s.reader->next(line)) {
    case LineReader::Status::line: return LineStatus::line;
    case LineReader::Status::end: return LineStatus::end;
    case LineReader::Status::error: break;
    }
    run.failure = Failure::read;
    return LineStatus::failed;
}

bool write_line(MergeRun& run, std::string_view text) {
    if (interrupt_requested()) {
        run.failure = Failure::interrupted;
        return false;
    }
    std::FILE* file = run.file_slots[2].file;
    if ((!text.empty() && std::fwrite(text.data(), 1, text.size(), file) != text.size()) ||
        std::fwrite("\r\n", 1, 2, file) != 2) {
        run.failure = Failure::write;
        return false;
    }
    return true;
}

bool rewind_slot(MergeRun& run, int slot) {
    TextSlot& s = run.file_slots[slot];
    if (s.empty_input || s.reader->rewind()) return true;
    run.failure = Failure::read;
    return false;
}

void say(MergeRun& run, std::string_view text) {
    if (!text.empty()) std::fwrite(text.data(), 1, text.size(), run.out);
}

bool take_arguments(const std::vector<std::string>& args, MergeOptions& options) {
    for (const std::string& arg : args) {
        if (is_option_argument(arg)) {
            char letter = arg.size() > 1 ? arg[1] : '\0';
            if (letter >= 'A' && letter <= 'Z') letter = static_cast<char>(letter - 'A' + 'a');
            const std::string rest = arg.size() > 2 ? arg.substr(2) : std::string();
            switch (letter) {
            case '?':
            case 'h': return false;
            case 'o': options.output_path = rest; break;
            case 'f': options.data_path = rest; break;
            case 'd': options.difference = true; [[fallthrough]];
            case 's': options.sort_all = true; break;
            default: break;  // an unknown letter is passed over
            }
        } else if (options.data_path.empty()) {
            if (!options.addition_path.empty()) options.data_path = options.addition_path;
            options.addition_path = arg;
        } else if (options.addition_path.empty()) {
            options.addition_path = arg;
        }
    }
    return true;
}

std::string default_data_path(const std::string& program_path) {
    const auto cut = program_path.find_last_of("/\\");
    const std::string dir = cut == std::string::npos ? std::string() : program_path.substr(0, cut + 1);
    return dir + std::string(t::default_data_name);
}

std::string temp_dir_from(const EnvLookup& env) {
    std::string dir = "/tmp";
    for (const char* name : {"TEMP", "TMP", "TMPDIR"}) {
        const char* value = env(name);
        if (value && *value) {
            dir = value;
            break;
        }
    }
    if (!dir.ends_with('/')) dir += '/';
    return dir;
}

namespace {

std::string temp_name(const std::string& dir, int n) {
    return dir + std::string(t::temp_prefix) + std::to_string(n) + std::string(t::temp_suffix);
}

void close_slot(MergeRun& run, int slot, bool& ok) {
    TextSlot& s = run.file_slots[slot];
    if (s.file && s.file != run.output.file() && std::fclose(s.file) != 0) ok = false;
    s = TextSlot{};
}

// Closes every open file, drops an unfinished output and removes the temporary
// files and their directory.
void clean_up(MergeRun& run) {
    bool ignored = true;
    for (int slot = 0; slot < 4; ++slot) close_slot(run, slot, ignored);
    run.output.abandon();
    for (const std::string& name : run.temp_names) remove_if_there(name);
    remove_dir_if_there(run.private_dir);
}

void print_merge_usage(MergeRun& run) {
    for (std::string_view line : t::usage_lines) say(run, line);
    clean_up(run);
}

int fail(MergeRun& run) {
    // A read or write that a signal cut short failed for the signal's sake, not
    // the file's: the run ends as interrupted, without a message about the data.
    if (interrupt_requested()) run.failure = Failure::interrupted;
    switch (run.failure) {
    case Failure::write: say(run, t::write_failure); break;
    case Failure::read: say(run, t::read_failure); break;
    case Failure::entry_limit:
        say(run, t::entry_limit_before);
        say(run, std::to_string(EntryStore::max_entries - 1));
        say(run, t::entry_limit_after);
        break;
    case Failure::none:
    case Failure::interrupted: break;
    }
    clean_up(run);
    return 1;
}

int fail_write(MergeRun& run) {
    run.failure = Failure::write;
    return fail(run);
}

int fail_open(MergeRun& run, std::string_view kind, const std::string& name) {
    // An open that a signal cut short (a pipe waiting for its other end) is no
    // file that cannot be opened.
    if (interrupt_requested()) return fail(run);
    say(run, kind);
    say(run, t::open_failure);
    say(run, name);
    say(run, "\n");
    print_merge_usage(run);
    return 1;
}

// Opens a file to read into `slot`; false when it can't be.
bool open_input(MergeRun& run, int slot, const std::string& name, bool refuse_directory) {
    std::FILE* file = refuse_directory ? open_for_reading(name) : std::fopen(name.c_str(), "r");
    if (!file) return false;
    run.file_slots[slot].file = file;
    run.file_slots[slot].reader.emplace(file);
    return true;
}

bool open_output_slot(MergeRun& run, int slot, const std::string& name, const char* mode) {
    std::FILE* file = std::fopen(name.c_str(), mode);
    if (!file) return false;
    run.file_slots[slot].file = file;
    return true;
}

// Prints the files the run works on, settling the null addition input of -s and
// the default output on the way.
void settle_file_names(MergeRun& run) {
    const MergeOptions& o = run.options;
    say(run, o.difference ? t::data_file1_label : t::data_file_label);
    say(run, o.data_path);
    say(run, "\n");
    if (o.sort_all && o.addition_path.empty()) {
        run.options.addition_path = t::null_device;
        run.null_addition = true;
        say(run, t::no_addition);
    } else {
        say(run, o.difference ? t::data_file2_label : t::addition_file_label);
        say(run, o.addition_path);
        say(run, "\n");
    }
    if (o.output_path.empty()) run.options.output_path = o.data_path;
    say(run, t::output_file_label);
    say(run, o.output_path);
    say(run, "\n");
    if (o.sort_all) say(run, t::sorting_all);
}

// Makes the temporary files and runs every pass, ending with the finished text
// in staging_file and no file open.
int build_staging(MergeRun& run) {
    run.private_dir = make_private_dir(run.temp_dir);
    if (run.private_dir.empty()) return fail_open(run, t::kind_temporary, temp_name(run.temp_dir, 0));
    for (int n = 0; n < 4; ++n) run.temp_names[n] = temp_name(run.private_dir + "/", n);

    bool ok = true;
    for (int n = 0; n < 2; ++n) {
        if (!open_output_slot(run, 2, run.temp_names[n], "w")) return fail_open(run, t::kind_temporary, run.temp_names[n]);
        if (!copy_pass(run, n)) return fail(run);
        close_slot(run, 2, ok);
        if (!ok) return fail_write(run);
    }

    if (!open_output_slot(run, 3, run.temp_names[3], "w+b")) return fail_open(run, t::kind_temporary, run.temp_names[3]);
    run.store.attach(run.file_slots[3].file);
    if (!open_output_slot(run, 2, run.temp_names[2], "w")) return fail_open(run, t::kind_temporary, run.temp_names[2]);

    for (int slot = 0; slot < 2; ++slot) {
        if (!header_pass(run, slot)) return fail(run);
        bool ignored = true;
        close_slot(run, slot, ignored);
    }
    for (int n = 0; n < 2; ++n) {
        if (!open_input(run, n, run.temp_names[n], false)) return fail_open(run, t::kind_temporary, run.temp_names[n]);
    }

    say(run, t::searching_existing);
    if (!existing_label_pass(run)) return fail(run);
    say(run, t::searching_new);
    if (!new_label_pass(run)) return fail(run);

    bool ignored = true;
    close_slot(run, 0, ignored);
    close_slot(run, 1, ignored);
    close_slot(run, 3, ignored);
    run.store.attach(nullptr);
    close_slot(run, 2, ok);
    if (!ok) return fail_write(run);
    return 0;
}

// A refusal of the input, on standard error after whatever the run has said so far.
void complain(MergeRun& run, std::string_view text) {
    if (run.err != run.out) std::fflush(run.out);
    if (!text.empty()) std::fwrite(text.data(), 1, text.size(), run.err);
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
        complain(run, mix.slot == 0 ? run.options.data_path : run.options.addition_path);
        complain(run, t::mixed_line_before);
        complain(run, std::to_string(mix.line));
        complain(run, t::mixed_line_after);
        complain(run, "\n");
        return false;
    }
    const bool data_is_utf8 = check == EncodingCheck::data_is_utf8;
    say(run, t::mixed_encodings);
    say(run, t::utf8_file_label);
    say(run, data_is_utf8 ? run.options.data_path : run.options.addition_path);
    say(run, "\n");
    say(run, t::cp932_file_label);
    say(run, data_is_utf8 ? run.options.addition_path : run.options.data_path);
    say(run, "\n");
    return false;
}

// The finished text replaces the output as a whole, or not at all.
int write_output(MergeRun& run) {
    say(run, t::writing_output);
    if (!open_input(run, 0, run.temp_names[2], false)) return fail_open(run, t::kind_temporary, run.temp_names[2]);
    if (!run.output.open(run.options.output_path)) return fail_open(run, t::kind_output, run.options.output_path);
    run.file_slots[2].file = run.output.file();
    // The data file's mark stays at the start of its rewritten text.
    if (run.data_marked &&
        std::fwrite(utf8_mark.data(), 1, utf8_mark.size(), run.output.file()) != utf8_mark.size()) {
        return fail_write(run);
    }
    std::string_view line;
    for (;;) {
        const LineStatus status = read_line(run, 0, line);
        if (status == LineStatus::failed) return fail(run);
        if (status == LineStatus::end) break;
        if (!write_line(run, line)) return fail(run);
    }
    run.file_slots[2] = TextSlot{};
    bool ignored = true;
    close_slot(run, 0, ignored);
    if (interrupt_requested()) {
        run.failure = Failure::interrupted;
        return fail(run);
    }
    if (!run.output.commit()) return fail_write(run);
    return 0;
}

}  // namespace

int run_merge(const std::vector<std::string>& args, const std::string& program_path,
              const EnvLookup& env, std::FILE* out) {
    MergeRun run;
    run.out = out;
    say(run, t::banner);
    say(run, t::credit);
    if (args.empty() || !take_arguments(args, run.options)) {
        print_merge_usage(run);
        return 1;
    }
    if (run.options.data_path.empty()) run.options.data_path = default_data_path(program_path);
    if (run.options.difference && (run.options.addition_path.empty() || run.options.output_path.empty())) {
        say(run, t::difference_needs);
        return fail_write(run);
    }
    settle_file_names(run);

    if (!open_input(run, 0, run.options.data_path, true)) return fail_open(run, t::kind_data, run.options.data_path);
    if (run.null_addition) {
        run.file_slots[1].empty_input = true;
    } else if (!open_input(run, 1, run.options.addition_path, true)) {
        return fail_open(run, t::kind_addition, run.options.addition_path);
    }

    if (!check_encodings(run)) return fail(run);

    run.temp_dir = temp_dir_from(env);
    say(run, t::making_temporaries);
    if (build_staging(run) != 0) return 1;
    if (write_output(run) != 0) return 1;
    clean_up(run);
    say(run, t::finished);
    return 0;
}

}  // namespace kalvio
