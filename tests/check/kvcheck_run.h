// Running the built kvcheck from a test, and reading its reports back.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kvcheck/messages.h"
#include "util/run_program.h"

namespace kalvio::testing {

inline std::string kvcheck_binary() {
    const char* v = std::getenv("KVCHECK_BIN");
    return v && *v ? v : KVCHECK_BUILT;
}

// One report line, "FILE:LINE: SEVERITY: TEXT", taken apart; the finding is the one
// whose text, its values aside, the report's text is.
struct ParsedReport {
    std::string file;
    std::uint64_t line = 0;
    std::string severity;
    std::string text;
    std::optional<check::Finding> finding;
};

// Whether `text` is `pattern` with some text in place of each "%1" to "%3".
inline bool fits_pattern(std::string_view text, std::string_view pattern) {
    std::vector<std::string_view> pieces;
    for (std::size_t from = 0;;) {
        std::size_t at = pattern.find('%', from);
        while (at != std::string_view::npos && !(at + 1 < pattern.size() && pattern[at + 1] >= '1' &&
                                                  pattern[at + 1] <= '3')) {
            at = pattern.find('%', at + 1);
        }
        pieces.push_back(pattern.substr(from, at == std::string_view::npos ? std::string_view::npos : at - from));
        if (at == std::string_view::npos) break;
        from = at + 2;
    }
    if (pieces.size() == 1) return text == pieces[0];
    if (!text.starts_with(pieces.front()) || !text.ends_with(pieces.back())) return false;
    std::size_t pos = pieces.front().size();
    const std::size_t end = text.size() - pieces.back().size();
    if (pos > end) return false;
    for (std::size_t i = 1; i + 1 < pieces.size(); ++i) {
        const std::size_t at = text.find(pieces[i], pos);
        if (at == std::string_view::npos || at + pieces[i].size() > end) return false;
        pos = at + pieces[i].size();
    }
    return true;
}

inline std::optional<check::Finding> finding_of(std::string_view text) {
    for (const check::Message& m : check::messages) {
        if (fits_pattern(text, m.text)) return m.finding;
    }
    return std::nullopt;
}

// The reports of a run made in the C locale (CP932 texts), one a line.
inline std::vector<ParsedReport> parse_reports(const std::string& out) {
    std::vector<ParsedReport> reports;
    std::size_t start = 0;
    while (start < out.size()) {
        std::size_t end = out.find('\n', start);
        if (end == std::string::npos) end = out.size();
        const std::string line = out.substr(start, end - start);
        start = end + 1;
        ParsedReport r;
        const std::size_t colon1 = line.find(':');
        const std::size_t colon2 = line.find(": ", colon1 + 1);
        const std::size_t colon3 = line.find(": ", colon2 + 2);
        if (colon1 == std::string::npos || colon2 == std::string::npos || colon3 == std::string::npos) {
            r.text = line;
            reports.push_back(r);
            continue;
        }
        r.file = line.substr(0, colon1);
        r.line = std::stoull(line.substr(colon1 + 1, colon2 - colon1 - 1));
        r.severity = line.substr(colon2 + 2, colon3 - colon2 - 2);
        r.text = line.substr(colon3 + 2);
        r.finding = finding_of(r.text);
        reports.push_back(r);
    }
    return reports;
}

}  // namespace kalvio::testing
