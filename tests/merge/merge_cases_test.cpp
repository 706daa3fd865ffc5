// Whole runs of kvmerge on small data and addition files: the exact bytes of the
// file it writes, for the rules of the merge, sort, duplicates, deletion lines and
// difference mode.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "merge/kvmerge_run.h"

using namespace kalvio::testing;

namespace {

struct MergeCase {
    const char* name;
    std::string data;      // D.DAT, lines ending in "\n" (written as CR LF)
    std::string addition;  // A.DAT
    std::vector<std::string> args;
    std::string expected;  // the file written (D.DAT, or OUT.DAT with -o), line ends CR LF
    std::string warnings = "";  // standard error
};

// The warning for a deletion line that removed nothing.
std::string unmatched(const std::string& line) { return "削除する予定が見つかりません:" + line + "\n"; }

const std::vector<std::string> merge_args = {"D.DAT", "A.DAT"};
const std::vector<std::string> sort_args = {"-s", "-fD.DAT"};
const std::vector<std::string> difference_args = {"-d", "-oOUT.DAT", "D.DAT", "A.DAT"};

const MergeCase merge_cases[] = {
    {"entry in both files occurs once",
     "@Aしごと\n3/1,会議\n5/5,休み\n", "@Aしごと\n5/5,休み\n4/1,新年度\n", merge_args,
     "\n@Aしごと\n\n3/1,会議\n4/1,新年度\n5/5,休み\n"},
    {"of two equal keys the data file's entry remains",
     "@A\n3/1,会議\n", "@A\n!3/1,会議\n", merge_args,
     "\n@A\n\n3/1,会議\n"},
    {"digits, capitals, weekdays Sunday to Saturday, small letters, Japanese",
     "@Aあ\nあいう\nbeta\n月,x\n2/1,b\n日,y\nZeta\n土,z\n10/1,a\n", "@Aあ\n火,w\n", merge_args,
     "\n@Aあ\n\n10/1,a\n2/1,b\nZeta\n日,y\n月,x\n火,w\n土,z\nbeta\nあいう\n"},
    {"a marked weekday entry equals the unmarked one",
     "@A\n月,21:00-21:54,ドラマ,8ch\n", "@A\nx月,21:00-21:54,ドラマ,8ch\n水,1\n", merge_args,
     "\n@A\n\n月,21:00-21:54,ドラマ,8ch\n水,1\n"},
    // Gathered as x1, !1, p1: the quicksort turns them round, and the lowest place wins.
    {"equal keys keep the entry the quicksort puts first",
     "@A\nx1\n!1\np1\n", "", sort_args,
     "\n@A\n\np1\n"},
    {"difference drops what both files hold and what one holds twice",
     "@A\n1/1,a\n2/2,b\n3/3,c\n3/3,c\n7/7,g\n7/7,g\n7/7,g\n",
     "@A\n2/2,b\n4/4,d\n@Bnew\n5/5,e\n5/5,e\n6/6,f\n", difference_args,
     "\n@A\n\n1/1,a\n4/4,d\n\n@Bnew\n\n6/6,f\n"},
    {"difference applies deletion lines and keeps both headers",
     "#one\n@A\n1\n2\n", "#two\n@A\n-2\n", difference_args,
     "#one\n#two\n\n@A\n\n1\n"},
    {"deletion lines hit the exact text only, and only what sorts after them",
     "@Aしごと\n3/1,会議\n4/4,x\n@Bテレビ\n!3/1,会議\n@Cかっこ\n(1/1,x\n+5,y\n",
     "@Aしごと\n-3/1,会議\n@Bテレビ\n-3/1,会議\n@Cかっこ\n-(1/1,x\n-+5,y\n", merge_args,
     "\n@Aしごと\n\n4/4,x\n\n@Bテレビ\n\n!3/1,会議\n\n@Cかっこ\n\n(1/1,x\n+5,y\n",
     unmatched("-3/1,会議") + unmatched("-(1/1,x") + unmatched("-+5,y")},
    {"a deletion line with a trailing blank removes nothing",
     "@A\n3/14,父の誕生日\n", "@A\n-3/14,父の誕生日 \n", merge_args,
     "\n@A\n\n3/14,父の誕生日\n", unmatched("-3/14,父の誕生日 ")},
    // Named in the order the label's entries are sorted in, each label as it is rebuilt.
    {"deletion lines of a label the data file lacks remove nothing",
     "@A\n1\n", "@N\n-1\nn\n-- x\n@A\n-2\n", merge_args,
     "\n@A\n\n1\n\n@N\n\nn\n", unmatched("-2") + unmatched("-- x") + unmatched("-1")},
    {"in difference mode a deletion line both files hold is gone before it applies",
     "@A\n-9\n1\n", "@A\n-9\n-8\n", difference_args,
     "\n@A\n\n1\n", unmatched("-8")},
    {"a label the addition does not name keeps its order and its deletion line",
     "@A\nb\na\n-b\n@B\nz\n", "@B\ny\n", merge_args,
     "\n@A\n\nb\na\n-b\n\n@B\n\ny\nz\n"},
    {"with -s every label is rebuilt",
     "@A\nb\na\n-b\n@B\nz\ny\n", "", sort_args,
     "\n@A\n\na\n\n@B\n\ny\nz\n"},
    {"blank and comment lines go after the first label, headers stay",
     "#head1\n\nhead entry\n@A\n\n#c\nb\na\n@B\n#c2\n\nz\n", "#addhead\n\n@B\ny\n", merge_args,
     "#head1\nhead entry\n#addhead\n\n@A\n\nb\na\n\n@B\n\ny\nz\n"},
    {"a label twice in the data file takes the addition in both places",
     "@A\n2\n@B\nq\n@A\n1\n", "@A\n3\n", merge_args,
     "\n@A\n\n2\n3\n\n@B\n\nq\n\n@A\n\n1\n3\n"},
    {"a label twice in the addition file: first section if known, each if new",
     "@A\n1\n", "@A\n2\n@A\n3\n@N\nn1\n@N\nn2\n", merge_args,
     "\n@A\n\n1\n2\n\n@N\n\nn1\n\n@N\n\nn2\n"},
    {"a label line with a trailing blank is another label",
     "@A\n1\n", "@A \n2\n", merge_args,
     "\n@A\n\n1\n\n@A \n\n2\n"},
    {"a file without label lines is all header",
     "#c\nx\n\ny\n", "#d\nz\n", merge_args,
     "#c\nx\ny\n#d\nz\n"},
    {"a rebuilt label without entries keeps its heading",
     "@A\n", "@A\n", merge_args,
     "\n@A\n\n"},
    {"a bare @ line is a label like any other",
     "@\nb\n@A\n", "@\na\n", merge_args,
     "\n@\n\na\nb\n\n@A\n\n"},
    // A NUL byte makes a file no text at all: the command-line tests show its refusal.
    {"long lines are kept whole",
     "@A\n" + std::string(300, 'b') + "\na\n", "@A\n" + std::string(260, 'c') + "\n", merge_args,
     "\n@A\n\na\n" + std::string(300, 'b') + "\n" + std::string(260, 'c') + "\n"},
    {"CR bytes are dropped, 1Ah with only line ends after it ends a file, a last line needs no line feed",
     "@A\nb\rb\nc\n\x1a\n\x1a", "@A\na", merge_args,
     "\n@A\n\na\nbb\nc\n"},
};

TEST(MergeRules, OutputBytes) {
    for (const auto& c : merge_cases) {
        SCOPED_TRACE(c.name);
        MergeBench bench;
        bench.put("D.DAT", dos(c.data));
        bench.put("A.DAT", dos(c.addition));
        const MergeOutcome o = bench.run(c.args);
        EXPECT_EQ(o.run.status, 0) << o.run.out;
        EXPECT_EQ(o.run.err, c.warnings);
        const bool to_out = c.args[1] == "-oOUT.DAT";
        EXPECT_EQ(bench.get(to_out ? "OUT.DAT" : "D.DAT"), dos(c.expected));
        if (to_out) {
            EXPECT_EQ(bench.get("D.DAT"), dos(c.data));
        }
        EXPECT_EQ(bench.get("A.DAT"), dos(c.addition));
        EXPECT_TRUE(o.temp_left.empty());
    }
}

TEST(MergeRules, MergingTwiceEqualsOnce) {
    MergeBench bench;
    bench.put("D.DAT", dos("@A\nb\n@B\nx\n"));
    bench.put("A.DAT", dos("@A\na\nb\n-b\n@C\nc\n"));
    ASSERT_EQ(bench.run(merge_args).run.status, 0);
    const std::string once = bench.get("D.DAT");
    EXPECT_EQ(once, dos("\n@A\n\na\n\n@B\n\nx\n\n@C\n\nc\n"));
    ASSERT_EQ(bench.run(merge_args).run.status, 0);
    EXPECT_EQ(bench.get("D.DAT"), once);
}

}  // namespace
