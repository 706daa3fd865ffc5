#include "merge/pre_checks.h"

#include <cerrno>
#include <string>

#include "merge/encoding_check.h"
#include "merge/nul_check.h"
#include "merge/run_messages.h"
#include "merge/texts.h"

namespace kalvio {

namespace t = merge_texts;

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

InputCheck check_inputs_for_early_mark(MergeRun& run) {
    InputCheck result = InputCheck::text;
    for (Slot slot : {Slot::data, Slot::addition}) {
        const TextSlot& s = run.file_slots[slot];
        if (s.empty_input) continue;
        std::uint64_t line = 0;
        switch (check_for_early_mark(s.file.get(), line)) {
        case MarkCheck::read_error: set_failure(run, Failure::read, errno); return InputCheck::failed;
        case MarkCheck::stopped: run.failure = Failure::interrupted; return InputCheck::failed;
        case MarkCheck::early_mark: {
            std::string message(t::early_mark);
            message += slot == Slot::data ? run.options.data_path : run.options.addition_path;
            message += t::early_mark_line_before;
            message += std::to_string(line);
            message += t::early_mark_line_after;
            warn(run, message);
            result = InputCheck::refused;
            break;
        }
        case MarkCheck::clean: break;
        }
    }
    return result;
}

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

}  // namespace kalvio
