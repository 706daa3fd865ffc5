// kvcheck on files shaped to break a reader: every one is read to its end, with a
// report or none, and nothing on standard error.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "check/kvcheck_run.h"
#include "util/run_program.h"

namespace kalvio::testing {
namespace {

TEST(KvcheckOddFiles, ReadToTheirEnd) {
    std::mt19937 rng(7);
    std::string noise(200000, '\0');
    for (char& c : noise) c = static_cast<char>(rng());
    std::string long_line = "3/1,";
    long_line.append(3 << 20, 'a');  // past the viewer's bound of 1 MiB a line
    long_line += "\n13/1,x\n";
    struct Case {
        const char* name;
        std::string bytes;
        int status;
    };
    const std::vector<Case> cases = {
        {"empty", "", 0},
        {"random bytes", noise, 1},
        {"only CRs", std::string(10000, '\r'), 0},
        {"no line end", "13/1,x", 1},
        {"a lead byte at the end", "3/1,\x82", 0},
        {"a lead byte before the line end", "\x82\n13/1,x\x82\r\n", 1},
        {"a long line", long_line, 1},
        {"1Ah first", "\x1a" "13/1,x\n", 1},
        // Only warnings: the label lines repeat.
        {"labels without names", std::string(5000, '@') + "\n@\n@\n@A\n@A\n", 0},
    };
    ScratchDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dir.write("ODD.DAT", c.bytes);
        RunRequest r;
        r.program = kvcheck_binary();
        r.args = {"ODD.DAT"};
        r.env = {"LC_ALL=C", "PATH=/usr/bin:/bin"};
        r.cwd = dir.path();
        const RunResult result = run_program(r);
        EXPECT_EQ(result.status, c.status) << result.out.substr(0, 400);
        EXPECT_EQ(result.err, "");
        for (const ParsedReport& report : parse_reports(result.out)) {
            EXPECT_EQ(report.file, "ODD.DAT");
            EXPECT_TRUE(report.finding) << report.text;
        }
    }
}

}  // namespace
}  // namespace kalvio::testing
