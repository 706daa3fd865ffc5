#include "merge/temp_files.h"

#include <cerrno>
#include <new>

#include "common/input_posix.h"
#include "merge/run_messages.h"
#include "merge/texts.h"

namespace kalvio {

namespace t = merge_texts;

std::string temp_name(const std::string& dir, Temp temp) {
    return dir + std::string(t::temp_prefix) + std::to_string(static_cast<int>(temp)) + std::string(t::temp_suffix);
}

void clean_up(MergeRun& run) {
    for (TextSlot& slot : run.file_slots) slot.close();
    run.output.abandon();
    for (Temp temp : every_temp) {
        if (run.temp_made[temp]) run.private_dir.remove(temp_name("", temp).c_str());
        run.temp_made[temp] = false;
    }
    run.private_dir.remove_dir();
}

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

int fail_temporary(MergeRun& run, Temp temp, TempOpen why) {
    const int reason = errno;
    return fail_open(run, t::kind_temporary, run.temp_names[temp],
                     why == TempOpen::replaced ? std::string(t::folder_replaced) : failure_reason(reason));
}

int make_private_dir(MergeRun& run) {
    if (run.private_dir.made()) return 0;
    switch (run.private_dir.make(run.temp_dir)) {
    case PrivateDir::Made::made: break;
    case PrivateDir::Made::failed: return fail_open(run, t::kind_temporary, temp_name(run.temp_dir, Temp::data_copy));
    case PrivateDir::Made::replaced:
        return fail_open(run, t::kind_temporary, temp_name(run.temp_dir, Temp::data_copy),
                         std::string(t::folder_replaced));
    }
    for (Temp temp : every_temp) run.temp_names[temp] = temp_name(run.private_dir.path() + "/", temp);
    return 0;
}

int keep_copy_of_input(MergeRun& run, Slot slot, std::string_view kind, const std::string& name) {
    TextSlot& s = run.file_slots[slot];
    if (s.empty_input || is_regular_file(s.file.get())) return 0;
    if (make_private_dir(run) != 0) return 1;
    // Past the four temporary files' numbers; the name goes as soon as it is made.
    const std::string copy_name = std::string(t::temp_prefix) + (slot == Slot::data ? "4" : "5") + std::string(t::temp_suffix);
    std::FILE* copy = run.private_dir.in_place() ? run.private_dir.create_unnamed(copy_name.c_str()) : nullptr;
    if (!copy) return fail_open(run, kind, name);
    OpenFile kept(copy);
    constexpr std::uint64_t largest_input_kept = std::uint64_t{1} << 30;
    if (!copy_input(s.file.get(), copy, largest_input_kept)) return fail_open(run, kind, name);
    s.reader.reset();
    s.file = std::move(kept);
    s.reader.emplace(copy);
    return 0;
}

CleanUpAtEnd::~CleanUpAtEnd() {
    try {
        clean_up(run_);
    } catch (const std::bad_alloc&) {
        // Only finding a directory that someone moved needs memory; the files in
        // it are gone by then.
    }
}

}  // namespace kalvio
