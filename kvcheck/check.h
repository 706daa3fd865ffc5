// The check of one schedule file, line by line: each line read by the viewer's own
// classifier, and the file as kvmerge would take it apart.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/utf8_input.h"
#include "kvcheck/messages.h"

namespace kalvio {
struct DataLine;
}

namespace kalvio::check {

struct Report {
    std::uint64_t line;  // from 1
    Finding finding;
    std::string text;    // the message's text with its values, CP932
};

// The reports about one line, as the parts of the check find them.
class LineReports {
public:
    LineReports(std::vector<Report>& reports, std::uint64_t line) : reports_(reports), line_(line) {}
    void add(Finding finding, std::initializer_list<std::string_view> values = {}) {
        reports_.push_back({line_, finding, message_text(finding, values)});
    }

private:
    std::vector<Report>& reports_;
    std::uint64_t line_;
};

class ScheduleCheck {
public:
    // The next line: `raw` its bytes as LineReader splits them (CRs dropped, NUL bytes
    // kept), `viewed` the same line as the viewer's reader returns it.
    void add_line(std::string_view raw, std::string_view viewed);
    // The file's text ends at a 1Ah byte on line `line`, and more follows it.
    void add_end_mark(std::uint64_t line);
    // Every report so far, in line order.
    std::vector<Report> finish();

private:
    void check_encoding(LineReports& says, std::string_view merged, bool marked);
    void check_label(LineReports& says, const DataLine& line, std::string_view merged);
    void check_merge_sections(LineReports& says, std::string_view merged);

    std::uint64_t line_ = 0;
    std::vector<Report> reports_;

    // The file's encoding, as kvmerge settles it: UTF-8 when it begins with the mark,
    // else that of its first line beyond ASCII.
    LineEncoding file_encoding_ = LineEncoding::ascii;

    // Label lines by their key and by their whole bytes, with the line each was
    // first seen on.
    std::unordered_map<std::string, std::uint64_t> label_keys_;
    std::unordered_map<std::string, std::uint64_t> label_lines_;

    // kvmerge's view: labels start at lines beginning with "@"; blank and comment
    // lines after the first are dropped, entries sorted and each kept once.
    bool in_label_ = false;
    bool entry_before_ = false;  // the last line kvmerge keeps was an entry
    std::optional<std::uint64_t> blank_after_entry_;  // the first blank line since, if any
    std::unordered_map<std::string, std::uint64_t> label_entries_;
};

}  // namespace kalvio::check
