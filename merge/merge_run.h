// The state of one kvmerge run, shared by the driver and the passes: settings,
// open files, temporary files and the label being rebuilt.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "common/text_lines.h"
#include "merge/entry_store.h"
#include "merge/files_posix.h"
#include "merge/first_data_file_posix.h"
#include "merge/open_file.h"

namespace kalvio {

struct MergeOptions {
    std::string data_path;      // -f, a positional argument, or the default
    std::string addition_path;  // positional, or "NUL" with -s and no addition file
    std::string output_path;    // -o; default: data_path
    bool sort_all = false;      // -s (and -d): rebuild every label of the data file
    bool difference = false;    // -d
};

// Why a run stopped early; the driver turns it into the message.
enum class Failure { none, write, read, entry_limit, interrupted, report };

// The four file slots, named for what each holds in turn during a run.
enum class Slot {
    data,      // the data file, then data_copy, then staging_file read back for the output
    addition,  // the addition file (or the null input), then addition_copy
    out,       // the temporary file being written: data_copy, addition_copy, staging_file
    store,     // entry_store_file
};

// The temporary files, in the order of their names KVMERGE0.$$$ to KVMERGE3.$$$.
enum class Temp { data_copy, addition_copy, staging_file, entry_store_file };
inline constexpr Temp every_temp[] = {Temp::data_copy, Temp::addition_copy, Temp::staging_file,
                                      Temp::entry_store_file};

// One T for each Slot or each Temp, reached by its name.
template <typename Role, typename T>
class PerRole {
public:
    T& operator[](Role role) { return items_[static_cast<std::size_t>(role)]; }
    const T& operator[](Role role) const { return items_[static_cast<std::size_t>(role)]; }
    auto begin() { return items_.begin(); }
    auto end() { return items_.end(); }

private:
    std::array<T, 4> items_{};
};

// One of file_slots: an open file, with a reader while the file is read.
struct TextSlot {
    OpenFile file;
    std::unique_ptr<TextDecoder> decoder;  // reads past a UTF-8 mark at the file's start
    std::optional<LineReader> reader;
    bool empty_input = false;  // the null addition input: reads as empty, no file behind it

    // Closes the file and empties the slot; false when the close failed (errno tells
    // why), which matters for a file written.
    bool close() {
        reader.reset();
        decoder.reset();
        empty_input = false;
        return file.close();
    }
};

struct MergeRun {
    MergeOptions options;
    std::string default_data;    // the data file when none is named, as the usage screen says
    FirstDataFile first_data;    // the default data file, made by this run
    bool null_addition = false;  // addition_path is the null input, not a file named NUL
    bool utf8 = false;           // the files are UTF-8: the sort key finds UTF-8 weekday names
    bool data_marked = false;    // the data file begins with the UTF-8 mark, so the output does
    // How the output ends its lines: as the data file's first line does. The
    // temporary files always take CR LF.
    std::string_view output_line_end = "\r\n";
    std::uint64_t comments_left_out = 0;  // comment lines of the data file's labels
    int report_error = 0;  // errno of the first message that could not be written to run.out
    std::FILE* out = stdout;     // messages
    std::FILE* err = stdout;     // failure messages and warnings

    PerRole<Slot, TextSlot> file_slots;
    std::string temp_dir;                  // ends with '/'
    PrivateDir private_dir;                // this run's own directory under temp_dir
    // The temporary files' paths, as the messages name them; the files are reached
    // only through private_dir.
    PerRole<Temp, std::string> temp_names;
    PerRole<Temp, bool> temp_made;         // which of them this run created, so removes
    Replacement output;

    EntryStore store;
    std::array<std::int16_t, EntryStore::max_entries> entry_order{};
    // While a label is sorted, each entry's sort key in brief: its first eight bytes,
    // big-endian and zero-padded, and its size. Most comparisons are settled by these
    // without reading the entries back.
    struct KeyPrefix {
        std::uint64_t bytes = 0;
        std::size_t size = 0;
    };
    std::array<KeyPrefix, EntryStore::max_entries> key_prefixes{};
    bool key_prefixes_ready = false;
    std::vector<std::string> known_labels;
    // known_labels again, for looking a line up at once however many labels there are.
    std::unordered_set<std::string> known_label_set;
    // Each label line of addition_copy, the first time it occurs: where the line after
    // it begins. So finding a label there needs no scan from the top.
    std::unordered_map<std::string, std::uint64_t> addition_labels;
    std::uint64_t addition_copy_size = 0;
    std::string current_label;
    std::string compare_buf_a, compare_buf_b, fetch_buf;

    Failure failure = Failure::none;
    int failure_reason = 0;  // errno of the system call that failed; 0: none did
};

enum class LineStatus { line, end, failed };

// The next line of the file in `slot`, line end removed; the view lasts until the
// next read of that slot. A read error or a pending signal sets run.failure.
LineStatus read_line(MergeRun& run, Slot slot, std::string_view& line);

// Writes the text and `line_end` to `file`; false (run.failure set) on failure.
bool write_line_to(MergeRun& run, std::FILE* file, std::string_view text, std::string_view line_end = "\r\n");

// write_line_to the file in Slot::out.
bool write_line(MergeRun& run, std::string_view text);

// Sets the file in `slot` back to its start; false (a read failure) if it can't be.
bool rewind_slot(MergeRun& run, Slot slot);

// Writes a message to run.out.
void say(MergeRun& run, std::string_view text);

// Whether everything said so far has reached standard output; when not, false with
// run.failure set (Failure::report).
bool report_written(MergeRun& run);

// Writes a warning to run.err, after whatever run.out holds so far.
void warn(MergeRun& run, std::string_view text);

// The run stops for `failure`; `reason` is the errno of the failed system call.
void set_failure(MergeRun& run, Failure failure, int reason);

}  // namespace kalvio
