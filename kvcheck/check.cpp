#include "kvcheck/check.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "common/civil_date.h"
#include "common/cp932_tables.h"
#include "common/sjis.h"
#include "common/weekday_names.h"
#include "schedule/lines.h"
#include "schedule/merge_view.h"

namespace kalvio::check {

namespace {

// A field quoted in a message: at most this many bytes, cut at a character.
constexpr std::size_t quote_limit = 24;

// The text from `p` up to `end` (or the line's end) as a message shows it: control
// bytes as "?", so no escape sequence of the file reaches the terminal, and a long
// field cut with "…". A lead byte is a character with the next byte only when that is
// a trail byte: a control byte never hides behind one. A lone byte of 80h to 9Fh, which
// a terminal may take for a control, is a "?" too.
std::string quote(const char* p, const char* end = nullptr) {
    if (!end) end = p + std::strlen(p);
    std::string out;
    for (const char* q = p; q < end;) {
        const auto c = static_cast<unsigned char>(*q);
        const std::size_t size =
            is_lead_byte(c) && q + 1 < end && is_trail_byte(static_cast<unsigned char>(q[1])) ? 2 : 1;
        if (out.size() + size > quote_limit) {
            out += "…";
            break;
        }
        if (size == 1 && (c < 0x20 || (c >= 0x7F && c <= 0x9F))) {
            out += '?';
        } else {
            out.append(q, size);
        }
        q += size;
    }
    return out;
}

std::string number(long value) { return std::to_string(value); }

// Whether the field at `p` holds a number as atoi16 reads it: blanks, a sign, a digit.
bool reads_digits(const char* p) {
    while (*p == ' ' || *p == '\t') ++p;
    if (*p == '+' || *p == '-') ++p;
    return *p >= '0' && *p <= '9';
}

bool has_digit(const char* p, const char* end) {
    return std::any_of(p, end, [](char c) { return c >= '0' && c <= '9'; });
}

// The time fields of a programme, in the order they are split, and the delimiter
// that ends each.
struct TimeFieldName {
    std::string_view name;
    std::string_view delimiter;
};
constexpr TimeFieldName time_field_names[] = {
    {"開始の時", ":"},
    {"開始の分", "-"},
    {"終了の時", ":"},
    {"終了の分", ","},
};

std::string written_clock(int hour, int minute) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "%d:%02d", hour, minute);
    return buf;
}

// hour:minute as a programme's status takes it: a minute past 59 carries into the
// hour and hours past 23 into the next day, as the local-time conversion does;
// written from 0:00 to 47:59, or as a day before or after.
std::string clock_text(int hour, int minute) {
    const long total = hour * 60L + minute;
    if (total >= 0 && total < 48 * 60) return written_clock(static_cast<int>(total / 60), static_cast<int>(total % 60));
    constexpr long day_minutes = 24 * 60;
    const long day = total >= 0 ? total / day_minutes : -((-total + day_minutes - 1) / day_minutes);
    const long rest = total - day * day_minutes;
    return number(day > 0 ? day : -day) + (day > 0 ? " 日後の " : " 日前の ") +
           written_clock(static_cast<int>(rest / 60), static_cast<int>(rest % 60));
}

// A dated entry's text that begins as a time range does ("19:15-", "019:00-"), so
// its writer meant a programme; a plain time ("10:00 歯医者") is no such start.
bool begins_like_time_range(const char* p) {
    auto time_char = [](char c) { return (c >= '0' && c <= '9') || c == '?'; };
    while (*p == ' ' || *p == '\t') ++p;
    if (!time_char(*p)) return false;
    while (time_char(*p)) ++p;
    if (*p++ != ':') return false;
    if (!time_char(*p)) return false;
    while (time_char(*p)) ++p;
    while (*p == ' ') ++p;
    return *p == '-';
}

// Why the programme at `text` can't be split, as the message of `long_field`,
// `open_field` or `open_title` (the weekday or the dated kind) tells it.
void explain_programme(LineReports& says, const char* text, const ProgrammeFields& fields, DropReason reason,
                       Finding long_field, Finding open_field, Finding open_title) {
    if (reason == DropReason::no_title_delimiter) {
        says.add(open_title);
        return;
    }
    const int field = fields.bad_field;
    // The fields before the one that failed were split, so each has its delimiter.
    const char* p = text;
    for (int k = 0; k < field; ++k) p = find_field_end(p, time_field_names[k].delimiter[0], 2) + 1;
    const TimeFieldName& name = time_field_names[field];
    if (const char* end = std::strchr(p, name.delimiter[0])) {
        says.add(long_field, {name.name, quote(p, end)});
    } else {
        says.add(open_field, {name.name, name.delimiter});
    }
}

// Times that show, but not as they were probably meant.
void check_programme_times(LineReports& says, const char* text, const ProgrammeFields& f) {
    if (time_unknown(f)) return;
    const bool end_known = !end_unknown(f);
    struct Clock {
        std::string_view which;
        int hour, minute;
    };
    const Clock start{"開始", f.start_hour, f.start_minute}, end{"終了", f.end_hour, f.end_minute};
    for (const Clock& c : {start, end}) {
        if (&c == &end && !end_known) break;
        if (c.hour < 0 || c.hour > 47) {
            says.add(Finding::hour_out_of_range, {c.which, written_clock(c.hour, c.minute), clock_text(c.hour, c.minute)});
        } else if (c.minute < 0 || c.minute > 59) {
            says.add(Finding::minute_out_of_range, {c.which, written_clock(c.hour, c.minute), clock_text(c.hour, c.minute)});
        }
    }
    if (!end_known) return;
    // The start's two fields, up to the "-" after them (the time split, so both are there).
    const char* start_end = find_field_end(find_field_end(text, ':', 2) + 1, '-', 2);
    if (!has_digit(text, start_end)) {
        says.add(Finding::start_not_number, {quote(text, start_end)});
    } else if (start.hour * 60 + start.minute == end.hour * 60 + end.minute) {
        says.add(Finding::end_equals_start, {written_clock(end.hour, end.minute)});
    }
}

void check_date(LineReports& says, const DataLine& line) {
    if (line.day > longest_month(line.month)) says.add(Finding::no_such_date, {number(line.month), number(line.day)});
}

void check_monthly(LineReports& says, const DataLine& line) {
    for (int month = 1; month <= 12; ++month) {
        if (months_take(line.months, month) && line.day <= longest_month(month)) return;
    }
    says.add(Finding::day_out_of_range, {number(line.day)});
}

// A number field that reads no month or day: not a number at all, or out of range.
void explain_number(LineReports& says, const char* field, char delimiter, Finding not_number, Finding out_of_range) {
    const char* end = std::strchr(field, delimiter);
    if (!reads_digits(field)) {
        says.add(not_number, {quote(field, end)});
    } else {
        says.add(out_of_range, {number(atoi16(field))});
    }
}

void explain_malformed(LineReports& says, const LineDetails& details, std::string_view merged) {
    const DataLine& line = details.line;
    const char* body = line.body;
    if (line.prefixed && body[0] == '#') return says.add(Finding::prefixed_comment);
    if (body[0] == '@') return says.add(Finding::highlighted_label);
    if (merged.starts_with('-')) return says.add(Finding::deletion_line);
    switch (line.reason) {
    case DropReason::none:
        return;
    case DropReason::bad_time_range:
    case DropReason::no_title_delimiter:
        // A weekday programme: "月,会議" is no programme, but was meant as a weekly entry.
        if (line.reason == DropReason::bad_time_range && details.programme.bad_field == 0 &&
            !std::strchr(line.text, ':')) {
            return says.add(Finding::weekday_not_programme, {weekday_names[line.weekday]});
        }
        return explain_programme(says, line.text, details.programme, line.reason, Finding::time_field_long,
                                 Finding::time_field_open, Finding::no_title_comma);
    case DropReason::no_selector_delimiter:
        return says.add(Finding::no_selector_slash);
    case DropReason::unknown_selector: {
        const char* selector = body + 1;
        const char* end = selector + std::strcspn(selector, "/,");
        return says.add(Finding::unknown_selector, {quote(selector, end)});
    }
    case DropReason::no_week_delimiter:
        return says.add(Finding::no_week_comma);
    case DropReason::week_out_of_range:
        return says.add(Finding::week_out_of_range, {number(atoi16(body + 4))});
    case DropReason::no_day_delimiter:
        return says.add(Finding::no_day_comma);
    case DropReason::day_out_of_range:
        return explain_number(says, std::strchr(body, '/') + 1, ',', Finding::day_not_number,
                              Finding::day_out_of_range);
    case DropReason::no_month_delimiter:
    case DropReason::month_out_of_range: {
        // A programme whose first field is no weekday name: "月曜,21:00-21:54,...".
        const char* comma = std::strchr(body, ',');
        if (comma && std::find(body, comma, '/') == comma) {
            ProgrammeFields rest;
            if (weekday_prefix(body) >= 0 || split_programme(comma + 1, rest) == DropReason::none) {
                return says.add(Finding::not_weekday, {quote(body, comma)});
            }
        }
        if (line.reason == DropReason::no_month_delimiter) return says.add(Finding::no_month_slash);
        return explain_number(says, body, '/', Finding::month_not_number, Finding::month_out_of_range);
    }
    }
}

// The UTF-8 character at `p` of a valid UTF-8 line, and `p` moved past it.
char32_t next_utf8(const unsigned char*& p) {
    const unsigned char c = *p++;
    if (c < 0x80) return c;
    const int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : 1;
    char32_t value = c & (0x3F >> more);
    for (int k = 0; k < more; ++k) value = (value << 6) | (*p++ & 0x3F);
    return value;
}

// Reports held past this many bytes of text go to the temporary file.
constexpr std::size_t held_in_memory = 256 * 1024;

}  // namespace

HeldReports::~HeldReports() {
    if (spill_) std::fclose(spill_);
}

void HeldReports::add(const Report& report) {
    if (!spill_ && kept_bytes_ < held_in_memory) {
        kept_.push_back(report);
        kept_bytes_ += report.text.size() + sizeof report;
        return;
    }
    if (!spill_) {
        errno = 0;
        spill_ = std::tmpfile();
        if (!spill_) throw TableFailure{errno != 0 ? errno : EIO};
    }
    const std::uint64_t head[3] = {report.line, static_cast<std::uint64_t>(report.finding), report.text.size()};
    errno = 0;
    if (std::fwrite(head, sizeof head, 1, spill_) != 1 ||
        std::fwrite(report.text.data(), 1, report.text.size(), spill_) != report.text.size()) {
        throw TableFailure{errno != 0 ? errno : EIO};
    }
}

void HeldReports::release(const ReportSink& sink) {
    for (const Report& r : kept_) sink(r);
    kept_.clear();
    kept_.shrink_to_fit();
    kept_bytes_ = 0;
    if (!spill_) return;
    std::FILE* spill = spill_;
    spill_ = nullptr;
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> closing(spill, std::fclose);
    errno = 0;
    if (std::fflush(spill) != 0 || std::fseek(spill, 0, SEEK_SET) != 0) throw TableFailure{errno != 0 ? errno : EIO};
    std::uint64_t head[3];
    while (std::fread(head, sizeof head, 1, spill) == 1) {
        Report r{head[0], static_cast<Finding>(head[1]), std::string(head[2], '\0')};
        if (std::fread(r.text.data(), 1, r.text.size(), spill) != r.text.size()) break;
        sink(r);
    }
    if (std::ferror(spill)) throw TableFailure{errno != 0 ? errno : EIO};
}

void LineReports::add(Finding finding, std::initializer_list<std::string_view> values) {
    check_.report({line_, finding, message_text(finding, values)});
}

void ScheduleCheck::report(const Report& r) {
    if (blank_after_entry_) {
        held_.add(r);
    } else {
        sink_(r);
    }
}

void ScheduleCheck::end_mark_before(std::uint64_t line) {
    if (end_mark_line_ == 0 || end_mark_line_ > line) return;
    const std::uint64_t at = end_mark_line_;
    end_mark_line_ = 0;
    LineReports(*this, at).add(Finding::end_of_file_mark);
}

void ScheduleCheck::release_held(bool blank_dropped) {
    if (!blank_after_entry_) return;
    const std::uint64_t blank = *blank_after_entry_;
    blank_after_entry_.reset();
    if (blank_dropped) LineReports(*this, blank).add(Finding::blank_in_label);
    held_.release(sink_);
}

void ScheduleCheck::finish() {
    release_held(false);
    end_mark_before(UINT64_MAX);
}

void ScheduleCheck::add_line(std::string_view raw, std::string_view viewed) {
    ++line_;
    // The 1Ah byte's report is known before its line is read: it comes first of them.
    end_mark_before(line_);
    LineReports says(*this, line_);
    // kvmerge takes the bytes as they are, less the mark at the start of the file.
    std::string_view merged = raw;
    const LineEncoding encoding = file_encoding_.add_line(merged);

    check_encoding(says, merged, encoding);
    if (merged.find('\0') != std::string_view::npos) says.add(Finding::nul_byte);

    // The viewer's reading: its text up to a NUL (a C string, as LineReader returns it).
    const LineDetails details = describe_line(viewed.data());
    const DataLine& line = details.line;
    switch (line.kind) {
    case LineKind::blank:
    case LineKind::comment:
    case LineKind::crossed_out:
    case LineKind::weekly_entry:
        break;
    case LineKind::label:
    case LineKind::label_end:
        check_label(says, line, merged);
        break;
    case LineKind::weekday_programme:
        check_programme_times(says, line.text, details.programme);
        break;
    case LineKind::dated_programme:
        check_date(says, line);
        check_programme_times(says, line.text, details.programme);
        break;
    case LineKind::dated_entry:
        check_date(says, line);
        if (begins_like_time_range(line.text)) {
            ProgrammeFields fields;
            const DropReason reason = split_programme(line.text, fields);
            explain_programme(says, line.text, fields, reason, Finding::dated_time_field_long,
                              Finding::dated_time_field_open, Finding::dated_no_title_comma);
        }
        break;
    case LineKind::monthly_entry:
        check_monthly(says, line);
        break;
    case LineKind::malformed:
        explain_malformed(says, details, merged);
        break;
    }
    check_merge_sections(says, merged);
}

void ScheduleCheck::check_encoding(LineReports& says, std::string_view merged, LineEncoding encoding) {
    if (file_encoding_.last_differs()) {
        says.add(encoding == LineEncoding::cp932 ? Finding::cp932_line_in_utf8 : Finding::utf8_line_in_cp932);
    }
    if (encoding != LineEncoding::utf8) return;
    // Each character that the viewer shows as "〓", once a line.
    std::vector<char32_t> named;
    const auto* p = reinterpret_cast<const unsigned char*>(merged.data());
    const auto* end = p + merged.size();
    while (p < end) {
        const char32_t c = next_utf8(p);
        if (c == 0 || cp932_code(c) != 0 || std::find(named.begin(), named.end(), c) != named.end()) continue;
        named.push_back(c);
        char code[16];
        std::snprintf(code, sizeof code, "%04X", static_cast<unsigned>(c));
        says.add(Finding::outside_cp932, {code});
    }
}

void ScheduleCheck::check_label(LineReports& says, const DataLine& line, std::string_view merged) {
    // "P@" opens a group for the viewer; kvmerge takes only "@" for a label.
    if (!merged.starts_with('@')) {
        says.add(Finding::prefixed_label);
    } else if (line.kind == LineKind::label) {
        if (const std::uint64_t first = label_lines_.first_seen(merged, line_)) {
            says.add(Finding::label_line_repeated, {number(static_cast<long>(first))});
            return;
        }
    }
    if (line.kind != LineKind::label) return;
    const std::string_view key = line.key();
    // One byte, or a lead byte and its trail byte: an index below 10000h.
    std::size_t index = 0;
    for (const char c : key) index = (index << 8) | static_cast<unsigned char>(c);
    if (label_keys_.empty()) label_keys_.resize(std::size_t{1} << 16);
    std::uint64_t& first = label_keys_[index & 0xFFFF];
    if (first == 0) {
        first = line_;
    } else {
        says.add(Finding::label_key_reused, {quote(key.data(), key.data() + key.size()), number(static_cast<long>(first))});
    }
}

void ScheduleCheck::check_merge_sections(LineReports& says, std::string_view merged) {
    if (merged.starts_with('@')) {
        release_held(false);
        in_label_ = true;
        entry_before_ = false;
        label_entries_.clear();
        label_line_ = line_;
        label_entry_count_ = 0;
        return;
    }
    if (!in_label_) return;
    if (merged.empty()) {
        if (entry_before_ && !blank_after_entry_) blank_after_entry_ = line_;
        return;
    }
    if (merged.starts_with('#')) {
        says.add(Finding::comment_in_label);
        return;
    }
    // An entry: the blank lines before it, since the last entry, part the label; its
    // own reports come after that one's.
    release_held(true);
    entry_before_ = true;
    if (++label_entry_count_ == label_entry_slots) {
        says.add(Finding::label_entry_limit,
                 {number(static_cast<long>(label_line_)), number(label_entry_slots - 1)});
    }
    if (const std::uint64_t first = label_entries_.first_seen(sort_key(merged, file_encoding_.kind() == LineEncoding::utf8), line_)) {
        says.add(Finding::duplicate_entry, {number(static_cast<long>(first))});
    }
}

}  // namespace kalvio::check
