// Whole kalvio runs at a fixed moment: which days the options list, and in which mode.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "util/run_program.h"

using namespace kalvio::testing;

namespace {

// One weekly entry and one programme of unknown time (shown whatever the clock) per
// weekday, Saturday first, so that a later day's lines stand above an earlier day's
// and every day needs the file from its first line. ("?\?" keeps "??-" from being
// read as a trigraph.)
const std::string every_weekday =
    "*土/,土\r\n土,??:?\?-??:??,番組,\r\n*金/,金\r\n金,??:?\?-??:??,番組,\r\n"
    "*木/,木\r\n木,??:?\?-??:??,番組,\r\n*水/,水\r\n水,??:?\?-??:??,番組,\r\n"
    "*火/,火\r\n火,??:?\?-??:??,番組,\r\n*月/,月\r\n月,??:?\?-??:??,番組,\r\n"
    "*日/,日\r\n日,??:?\?-??:??,番組,\r\n";

// Each listed day as its countdown word, then ":" and each entry shown under it, ":P"
// for a programme.
std::string summary(const std::string& out) {
    std::istringstream lines(out);
    std::string s, line;
    while (std::getline(lines, line)) {
        const std::size_t sigh = line.find("はぁ・・・");
        if (sigh != std::string::npos) {
            s += (s.empty() ? "" : " ") + line.substr(0, sigh);
        } else if (line.starts_with("        ")) {
            s += ":" + line.substr(8, line.find(' ', 8) - 8);
        } else if (line.starts_with("??:??")) {
            s += ":P";
        }
    }
    return s;
}

RunResult run_at(const std::string& moment, std::vector<std::string> args, const ScratchDir& dir) {
    RunRequest request;
    request.program = kalvio_binary();
    request.args = std::move(args);
    request.args.push_back("-c");
    request.args.push_back("KALVIO.DAT");  // a path starting with '/' would read as an option
    request.cwd = dir.path();
    request.env = {"LC_ALL=C", "TZ=JST-9"};
    request.faketime = moment;
    return run_program(request);
}

}  // namespace

TEST(DayRuns, ChoiceOfDays) {
    ASSERT_FALSE(faketime_library().empty()) << "libfaketime is missing";
    ScratchDir dir;
    dir.write("KALVIO.DAT", every_weekday);
    // 2027-03-03 is a Wednesday.
    struct Case { std::vector<std::string> args; const char* days; };
    const Case cases[] = {
        {{}, "きのう:火 きょう:水:P あした:木:P"},
        {{"-t000"}, "きょう"},
        {{"-t000", "-a2"}, "きょう あした:木 あさって:金"},
        {{"-a1"}, "きのう:火 きょう:水:P あした:木:P"},
        {{"-a3"}, "きのう:火 きょう:水:P あした:木:P あさって:金 しあさって:土"},
        {{"-t130"}, "きのう:火 きょう:水:P"},
        {{"-t130", "-a1"}, "きのう:火 きょう:水:P あした:木"},
        {{"-a0"}, "きのう:火 きょう:水:P あした:木:P"},
        {{"-a-2"}, "きのう:火 きょう:水:P あした:木:P"},
        {{"-t1"}, "きのう:火 きょう:水:P あした:木:P"},
        {{"-t7"}, "きのう:火:P きょう:水:P あした:木:P"},
        {{"-t202", "-a2"}, "きのう:P あした:P あさって:金"},
        {{"-t003", "-a9"},
         "あした:木:P あさって:金 しあさって:土 4日後:日 5日後:月 6日後:火 1週間後:水 8日後:木 9日後:金"},
    };
    for (const auto& c : cases) {
        std::string label;
        for (const auto& a : c.args) label += a + " ";
        SCOPED_TRACE(label);
        RunResult r = run_at("2027-03-03 21:00:00", c.args, dir);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(summary(r.out), c.days);
    }
}

TEST(DayRuns, DateOptionMovesTheWholeListing) {
    ScratchDir dir;
    dir.write("KALVIO.DAT", every_weekday);
    RunResult r = run_at("2027-03-03 21:00:00", {"-d3/6", "-a2"}, dir);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(summary(r.out), "きのう:金 きょう:土:P あした:日:P あさって:月");
    EXPECT_NE(r.out.find(" 2027年 3月 6日  土曜日    21時00分\n"), std::string::npos);
}
