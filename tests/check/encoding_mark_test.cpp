// The file's encoding as kvcheck settles it must be kvmerge's: a file that begins with
// the mark is UTF-8 however many ASCII lines follow, so a later CP932 line mixes it,
// on the line kvmerge names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "check/kvcheck_run.h"
#include "merge/kvmerge_run.h"
#include "util/run_program.h"

namespace kalvio::testing {
namespace {

TEST(KvcheckEncoding, AMarkThenAsciiThenCp932IsMixedAsKvmergeSaysIt) {
    const std::string mark = "\xEF\xBB\xBF";
    const std::string cp932_line = "12/21,歯医者\n";  // a narrow literal: CP932
    struct Case {
        const char* name;
        std::string data;
        std::uint64_t line;
    };
    const Case cases[] = {
        {"the mark on an ASCII label line", mark + "@A work\n3/1,meeting\n3/2,dentist\n" + cp932_line, 4},
        {"the mark alone on its line", mark + "\n@A work\n3/1,meeting\n" + cp932_line, 4},
        {"the mark on a comment", mark + "# header\n" + cp932_line + "@A\n", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MergeBench bench;
        bench.put("D.DAT", dos(c.data));
        bench.put("A.DAT", dos("@A work\n"));
        const MergeOutcome merged = bench.run({"D.DAT", "A.DAT"});
        EXPECT_EQ(merged.run.status, 1);
        // The line it names; a hint on converting the file follows.
        EXPECT_TRUE(merged.run.err.starts_with("文字コードが混在しています:D.DAT（" + std::to_string(c.line) + " 行目）\n"))
            << merged.run.err;

        RunRequest r;
        r.program = kvcheck_binary();
        r.args = {"D.DAT"};
        r.env = {"LC_ALL=C", "PATH=/usr/bin:/bin"};
        r.cwd = bench.work();
        const RunResult checked = run_program(r);
        EXPECT_EQ(checked.status, 1);
        EXPECT_EQ(checked.err, "");
        std::vector<std::uint64_t> mixed_lines;
        for (const ParsedReport& report : parse_reports(checked.out)) {
            if (report.finding == check::Finding::cp932_line_in_utf8) mixed_lines.push_back(report.line);
            EXPECT_NE(report.finding, check::Finding::utf8_line_in_cp932) << report.text;
        }
        EXPECT_EQ(mixed_lines, std::vector<std::uint64_t>{c.line}) << checked.out;
    }
}

}  // namespace
}  // namespace kalvio::testing
