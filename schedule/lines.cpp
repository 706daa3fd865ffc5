// The classifier of data lines and the field scanner (the grammar is in reader.h).
#include "schedule/lines.h"

#include <cstring>

#include "common/sjis.h"

namespace kalvio {

namespace {

// The text of a time field of at most two characters, read as a number: the field
// alone, so a delimiter such as "-" is never read as its sign.
std::int16_t time_value(const char* field, const char* end) {
    char digits[3] = {};
    std::memcpy(digits, field, static_cast<std::size_t>(end - field));
    return atoi16(digits);
}

}  // namespace

DropReason split_programme(const char* text, ProgrammeFields& fields) {
    struct TimeField {
        char delimiter;
        std::int16_t ProgrammeFields::*value;
    };
    static constexpr TimeField time_fields[] = {
        {':', &ProgrammeFields::start_hour},
        {'-', &ProgrammeFields::start_minute},
        {':', &ProgrammeFields::end_hour},
        {',', &ProgrammeFields::end_minute},
    };
    const char* p = text;
    for (const TimeField& f : time_fields) {
        const char* end = find_field_end(p, f.delimiter, 2);
        if (!end) {
            fields.bad_field = static_cast<std::int8_t>(&f - time_fields);
            return DropReason::bad_time_range;
        }
        fields.*f.value = time_value(p, end);
        p = end + 1;
    }
    const char* title_end = find_field_end(p, ',', whole_field);
    if (!title_end) return DropReason::no_title_delimiter;
    fields.title = std::string_view(p, static_cast<std::size_t>(title_end - p));
    fields.note = title_end + 1;
    return DropReason::none;
}

EntryText entry_text(const char* text) {
    if (*text != '!') return {0, text};
    // A text that is only "!" takes the class of its NUL.
    return {static_cast<std::uint8_t>(text[1] - '0'), text + (text[1] != '\0' ? 2 : 1)};
}

LineDetails describe_line(const char* text) {
    LineDetails details;
    DataLine& line = details.line;
    line = classify_line(text);
    switch (line.kind) {
        case LineKind::weekday_programme:
            if (const DropReason reason = split_programme(line.text, details.programme);
                reason != DropReason::none) {
                reader_detail::malformed(line, reason);
            }
            break;
        case LineKind::dated_entry:
            // As on a day with programmes: a text with a ":" that splits as one.
            if (std::strchr(line.text, ':')) {
                if (split_programme(line.text, details.programme) == DropReason::none) {
                    line.kind = LineKind::dated_programme;
                } else {
                    details.programme = {};  // no programme, just a text with a ":"
                }
            }
            details.entry = entry_text(line.text);
            break;
        case LineKind::weekly_entry:
        case LineKind::monthly_entry:
            details.entry = entry_text(line.text);
            break;
        case LineKind::blank:
        case LineKind::comment:
        case LineKind::crossed_out:
        case LineKind::label:
        case LineKind::label_end:
        case LineKind::dated_programme:  // classify_line never gives it
        case LineKind::malformed:
            break;
    }
    return details;
}

const char* find_field_end(const char* text, char delimiter, std::size_t limit) {
    const char* p = text;
    while (*p != delimiter) {
        if (*p == '\0') return nullptr;
        ++p;
        if (static_cast<std::size_t>(p - text) > limit) return nullptr;
    }
    return p;
}

}  // namespace kalvio
