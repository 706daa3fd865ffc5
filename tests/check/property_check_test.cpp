// kvcheck's verdicts against what the viewer really lists: generated lines of every
// form and of near misses, each with a tag of its own in the text that the viewer
// would show, are checked by kvcheck and listed by kalvio over a whole leap year and
// a whole common year. A line reported as never shown must be absent from every
// listing; any other line that can show (not a label, comment, blank or crossed-out
// line) must be present at least once.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <tuple>
#include <string>
#include <string_view>
#include <vector>

#include "check/kvcheck_run.h"
#include "kvcheck/messages.h"
#include "util/run_program.h"
#include "util/text.h"

namespace kalvio::testing {
namespace {

using check::Finding;
using check::Verdict;

struct GeneratedLine {
    std::string text;  // CP932
    std::string tag;   // empty: a line with nothing of its own to show
};

// Picks the fields of every form, right and wrong, at random but from fixed seeds.
class LineMaker {
public:
    explicit LineMaker(unsigned seed) : rng_(seed) {}

    std::vector<GeneratedLine> make(int count) {
        std::vector<GeneratedLine> lines;
        while (static_cast<int>(lines.size()) < count) {
            const int kind = pick_number(0, 99);
            if (kind < 18) {
                lines.push_back(tagged([&](const std::string& t) { return dated(t); }));
            } else if (kind < 30) {
                lines.push_back(tagged([&](const std::string& t) { return weekday_programme(t); }));
            } else if (kind < 40) {
                lines.push_back(tagged([&](const std::string& t) { return dated_programme(t); }));
            } else if (kind < 52) {
                lines.push_back(tagged([&](const std::string& t) { return weekly(t); }));
            } else if (kind < 64) {
                lines.push_back(tagged([&](const std::string& t) { return monthly(t); }));
            } else if (kind < 68) {
                lines.push_back({label(), ""});
            } else if (kind < 70) {
                lines.push_back({"@", ""});
            } else if (kind < 73) {
                lines.push_back({"", ""});
            } else if (kind < 76) {
                lines.push_back({"#" + new_tag(), ""});
            } else if (kind < 79) {
                // A crossed-out copy of any line: never shown, nothing to check.
                lines.push_back({pick({"X", "x"}) + dated(new_tag()), ""});
            } else if (kind < 82) {
                lines.push_back(tagged([&](const std::string& t) { return "P#" + t; }));
            } else if (kind < 85) {
                lines.push_back(tagged([&](const std::string& t) { return "!@" + pick({"A", "B", "Z"}) + t; }));
            } else if (kind < 87) {
                lines.push_back({"P@" + pick({"A", "B", "P"}) + "ぴー", ""});
            } else if (kind < 90) {
                lines.push_back(tagged([&](const std::string& t) { return "-" + dated(t); }));
            } else if (!lines.empty()) {
                // The same line again, or crossed out: duplicates for kvmerge.
                const GeneratedLine again = lines[static_cast<std::size_t>(pick_number(0, static_cast<int>(lines.size()) - 1))];
                if (pick_number(0, 1) == 0) {
                    lines.push_back(again);
                } else {
                    lines.push_back({"X" + again.text, ""});
                }
            }
        }
        return lines;
    }

private:
    int pick_number(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng_); }
    std::string pick(std::initializer_list<const char*> choices) {
        return *(choices.begin() + pick_number(0, static_cast<int>(choices.size()) - 1));
    }

    // "<00042>": '<' is no trail byte of CP932, so the tag is found only where it stands.
    std::string new_tag() {
        char buf[16];
        std::snprintf(buf, sizeof buf, "<%05d>", ++tags_);
        return buf;
    }

    // A line whose first byte makes it a crossed-out line, a comment or a label line
    // (a month field "x" does) has nothing of its own to show.
    template <typename Form>
    GeneratedLine tagged(Form form) {
        const std::string tag = new_tag();
        std::string line = form(tag);
        const bool shows_nothing = line.empty() || std::string_view("Xx#@").find(line[0]) != std::string_view::npos;
        return {line, shows_nothing ? "" : tag};
    }

    std::string prefix() { return pick({"", "", "", "!", "P", "p", "P!"}); }

    // An entry text: maybe a colour class, then the tag, then more text.
    std::string text(const std::string& tag) {
        return pick({"", "", "!1", "!2", "!0", "会議"}) + tag + pick({"", " 10:00", ": ソフト", " ﾃｽﾄ", "予定"});
    }

    std::string month() {
        return pick({"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "2", "4", "6", "9", "11",
                     "13", "0", "-3", " 3", "03", "+4", "3x", "x", "", "月", "65537"});
    }
    std::string day() {
        return pick({"1", "7", "15", "21", "28", "29", "30", "31", "29", "30", "31", "32", "0", " 5", "05", "",
                     "x", "十", "65567", "-1"});
    }

    std::string dated(const std::string& tag) {
        return prefix() + month() + pick({"/", "/", "/", "/", "-", ""}) + day() + pick({",", ",", ",", ",", " ", ""}) +
               text(tag);
    }

    std::string time_field() {
        return pick({"21", "9", "0", "00", "30", "59", "??", "?", "", "021", "1", "23", "24", "47", "48", "50",
                     "99", "-1", "75", "60", "5x"});
    }
    std::string time_range() {
        const int shape = pick_number(0, 9);
        if (shape == 0) return "?\?:?\?-?\?:?\?";
        if (shape == 1) {
            const std::string t = time_field() + ":" + time_field();
            return t + "-" + t;  // the end is the start
        }
        return time_field() + pick({":", ":", ":", ":", "."}) + time_field() + pick({"-", "-", "-", "-", "～"}) +
               time_field() + pick({":", ":", ":", ":", ""}) + time_field();
    }
    std::string programme(const std::string& tag) {
        return time_range() + pick({",", ",", ",", ",", " "}) + pick({"", "!1", "番組"}) + tag +
               pick({",", ",", ",", ",", ""}) + pick({"8ch", "", "x,y", "ソ"});
    }

    std::string weekday() { return pick({"日", "月", "火", "水", "木", "金", "土"}); }
    std::string weekday_or_not() {
        return pick_number(0, 4) != 0 ? weekday() : pick({"月曜", "月 ", "Mon", "曜", "", "日日"});
    }

    std::string weekday_programme(const std::string& tag) {
        return pick({"", "", "!", "P"}) + weekday_or_not() + "," + programme(tag);
    }
    std::string dated_programme(const std::string& tag) {
        return pick({"", "", "!"}) + month() + "/" + day() + "," + programme(tag);
    }
    std::string weekly(const std::string& tag) {
        return prefix() + "*" + weekday_or_not() + pick({"/", "/", "/", "/", ""}) +
               pick({"", "0", "1", "2", "", "1", "2", "3", "-1", " 1", "1st", "x", "9"}) + pick({",", ",", ",", " "}) +
               text(tag);
    }
    std::string monthly(const std::string& tag) {
        return prefix() + "*" + pick({"*", "*", "1", "2", "3", "4", "5", "6", "7", "1x", "x", "", "**"}) +
               pick({"/", "/", "/", "/", ""}) + day() + pick({",", ",", ",", " "}) + text(tag);
    }
    std::string label() { return "@" + pick({"A", "B", "C", "A", "仕", "\x01"}) + pick({"しごと", "くらし", "", " x"}); }

    std::mt19937 rng_;
    int tags_ = 0;
};

// The listing of `schedule` over the whole year that begins on 1 January of `year`
// (the day before it too), and the programmes of its first nine days, which take in
// every weekday: three runs of kalvio, their outputs joined.
std::string listings(const std::string& schedule, int year) {
    const std::string moment = std::to_string(year) + "-01-01 12:00:00";
    std::string all;
    for (const std::vector<std::string>& days : std::vector<std::vector<std::string>>{
             {"-a366"}, {"-d1/4"}, {"-d1/7"}}) {
        RunRequest r;
        r.program = kalvio_binary();
        r.args = {"-t333", "-o", "-c", "-m0"};
        r.args.insert(r.args.end(), days.begin(), days.end());
        r.args.push_back(schedule);
        r.env = {"LC_ALL=C", "TZ=JST-9", "PATH=/usr/bin:/bin"};
        r.faketime = moment;
        const RunResult result = run_program(r);
        EXPECT_EQ(result.status, 0) << result.err;
        all += result.out;
    }
    return all;
}

// How the generated lines are written: all in CP932, or in UTF-8 (with the byte order
// mark) with a few lines left in CP932, or in CP932 with a few in UTF-8; and which
// reports only such a file gives. In the mixed files a line's form follows from its
// text, so that a line and its exact copy stay alike.
enum class Encodings { cp932, mostly_utf8, mostly_cp932 };

std::string written(const std::vector<GeneratedLine>& lines, Encodings encodings) {
    std::string file = encodings == Encodings::mostly_utf8 ? "\xEF\xBB\xBF" : "";
    for (const GeneratedLine& l : lines) {
        const std::size_t h = std::hash<std::string>()(l.text);
        const bool other = h % 25 == 0;
        const bool in_utf8 = encodings == Encodings::mostly_utf8 ? !other : encodings == Encodings::mostly_cp932 && other;
        std::string line = in_utf8 ? to_utf8(l.text) : l.text;
        if (in_utf8 && h % 7 == 0) line += " \xE2\x98\x95";  // U+2615, which CP932 lacks
        file += line + "\r\n";
    }
    return file;
}

std::vector<Finding> encoding_findings(Encodings encodings) {
    switch (encodings) {
    case Encodings::cp932: return {};
    case Encodings::mostly_utf8: return {Finding::cp932_line_in_utf8, Finding::outside_cp932};
    case Encodings::mostly_cp932: return {Finding::utf8_line_in_cp932, Finding::outside_cp932};
    }
    return {};
}

class KvcheckVerdicts : public ::testing::TestWithParam<std::tuple<unsigned, Encodings>> {};

TEST_P(KvcheckVerdicts, AgreeWithTheListingOfALeapAndACommonYear) {
    if (faketime_library().empty()) GTEST_SKIP() << "libfaketime is not installed";
    const auto [seed, encodings] = GetParam();
    const std::vector<GeneratedLine> lines = LineMaker(seed).make(2500);
    ScratchDir dir;
    dir.write("KALVIO.DAT", written(lines, encodings));

    RunRequest r;
    r.program = kvcheck_binary();
    r.args = {dir.file("KALVIO.DAT")};
    r.env = {"LC_ALL=C", "PATH=/usr/bin:/bin"};
    const RunResult checked = run_program(r);
    ASSERT_EQ(checked.status, 1) << checked.err;
    ASSERT_EQ(checked.err, "");

    std::set<std::uint64_t> never_shown;
    std::set<Finding> seen;
    for (const ParsedReport& report : parse_reports(checked.out)) {
        ASSERT_TRUE(report.finding) << "a report of no known kind: " << to_utf8(report.text);
        seen.insert(*report.finding);
        if (check::message(*report.finding).verdict == Verdict::never_shown) never_shown.insert(report.line);
    }
    // The lines reach every kind of report that the file can give: all but those of
    // NUL and 1Ah bytes, of a label too long for kvmerge, and of encodings the file
    // does not mix.
    const std::vector<Finding> mixed = encoding_findings(encodings);
    for (const check::Message& m : check::messages) {
        const bool encoding_kind = m.finding == Finding::cp932_line_in_utf8 ||
                                   m.finding == Finding::utf8_line_in_cp932 || m.finding == Finding::outside_cp932;
        if (m.finding == Finding::end_of_file_mark || m.finding == Finding::nul_byte ||
            m.finding == Finding::label_entry_limit ||
            (encoding_kind && std::find(mixed.begin(), mixed.end(), m.finding) == mixed.end())) {
            continue;
        }
        EXPECT_TRUE(seen.count(m.finding)) << "no generated line gave: " << to_utf8(std::string(m.text));
    }

    const std::string listed = listings(dir.file("KALVIO.DAT"), 2028) + listings(dir.file("KALVIO.DAT"), 2027);
    int shown = 0, absent = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const GeneratedLine& l = lines[i];
        if (l.tag.empty()) continue;
        const bool listed_once = listed.find(l.tag) != std::string::npos;
        // A line and its exact copy share their tag and their verdict.
        if (never_shown.count(i + 1)) {
            EXPECT_FALSE(listed_once) << "line " << i + 1 << " is reported as never shown but is listed: "
                                      << to_utf8(l.text);
            ++absent;
        } else {
            EXPECT_TRUE(listed_once) << "line " << i + 1 << " is not reported but never listed: " << to_utf8(l.text);
            ++shown;
        }
    }
    // Both verdicts are well represented.
    EXPECT_GT(shown, 400);
    EXPECT_GT(absent, 400);
}

INSTANTIATE_TEST_SUITE_P(Seeds, KvcheckVerdicts,
                         ::testing::Combine(::testing::Values(1u, 2u, 3u),
                                            ::testing::Values(Encodings::cp932, Encodings::mostly_utf8,
                                                              Encodings::mostly_cp932)));

}  // namespace
}  // namespace kalvio::testing
