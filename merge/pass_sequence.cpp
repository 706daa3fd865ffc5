#include "merge/pass_sequence.h"

#include <cerrno>

#include "merge/passes.h"
#include "merge/run_messages.h"
#include "merge/temp_files.h"
#include "merge/texts.h"

namespace kalvio {

namespace t = merge_texts;

int build_staging(MergeRun& run) {
    if (make_private_dir(run) != 0) return 1;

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

}  // namespace kalvio
