// The check of one schedule file, line by line: each line read by the viewer's own
// classifier, and the file as kvmerge would take it apart.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/utf8_input.h"
#include "kvcheck/first_lines_posix.h"
#include "kvcheck/messages.h"
#include "schedule/file_encoding.h"

namespace kalvio {
struct DataLine;
}

namespace kalvio::check {

struct Report {
    std::uint64_t line;  // from 1
    Finding finding;
    std::string text;    // the message's text with its values, CP932
};

// Where the reports go, one at a time, in line order.
using ReportSink = std::function<void(const Report&)>;

// Reports that must wait for a later line to tell whether one comes before them: the
// first 256 KiB in memory, the rest in an unnamed temporary file, so memory stays
// bounded however many wait.
class HeldReports {
public:
    HeldReports() = default;
    HeldReports(const HeldReports&) = delete;
    HeldReports& operator=(const HeldReports&) = delete;
    ~HeldReports();

    void add(const Report& report);
    // Every report held, in the order added, to `sink`; none is held afterwards.
    // Throws TableFailure when the temporary file fails.
    void release(const ReportSink& sink);

private:
    std::vector<Report> kept_;
    std::size_t kept_bytes_ = 0;
    std::FILE* spill_ = nullptr;
};

class ScheduleCheck;

// The reports about the line being checked.
class LineReports {
public:
    LineReports(ScheduleCheck& check, std::uint64_t line) : check_(check), line_(line) {}
    void add(Finding finding, std::initializer_list<std::string_view> values = {});

private:
    ScheduleCheck& check_;
    std::uint64_t line_;
};

class ScheduleCheck {
public:
    explicit ScheduleCheck(ReportSink sink) : sink_(std::move(sink)) {}

    // The file's text ends at a 1Ah byte on line `line`, and more follows it. Before
    // the first line.
    void add_end_mark(std::uint64_t line) { end_mark_line_ = line; }
    // The next line: `raw` its bytes as LineReader splits them (CRs dropped, NUL bytes
    // kept), `viewed` the same line as the viewer's reader returns it. Its reports,
    // and those of earlier lines that waited for it, go to the sink.
    void add_line(std::string_view raw, std::string_view viewed);
    // The file's end: the reports still held go to the sink.
    void finish();

private:
    friend class LineReports;
    void report(const Report& r);
    void end_mark_before(std::uint64_t line);
    // The blank line kvmerge drops, if one waits, and every report held after it.
    void release_held(bool blank_dropped);
    void check_encoding(LineReports& says, std::string_view merged, LineEncoding encoding);
    void check_label(LineReports& says, const DataLine& line, std::string_view merged);
    void check_merge_sections(LineReports& says, std::string_view merged);

    ReportSink sink_;
    std::uint64_t line_ = 0;
    std::uint64_t end_mark_line_ = 0;  // 0: none, or already reported

    // The file's encoding, as kvmerge settles it.
    FileEncoding file_encoding_;

    // Label lines by their key (one or two bytes, as an index) and by their whole
    // bytes, with the line each was first seen on.
    std::vector<std::uint64_t> label_keys_;
    FirstLines label_lines_;

    // kvmerge's view: labels start at lines beginning with "@"; blank and comment
    // lines after the first are dropped, entries sorted and each kept once, and a
    // label of more entries than its store holds is refused.
    bool in_label_ = false;
    bool entry_before_ = false;  // the last line kvmerge keeps was an entry
    std::optional<std::uint64_t> blank_after_entry_;  // the first blank line since, if any
    HeldReports held_;  // the reports of the lines after it, while it waits
    FirstLines label_entries_;
    std::uint64_t label_line_ = 0;     // the label being read
    std::uint64_t label_entry_count_ = 0;
};

}  // namespace kalvio::check
