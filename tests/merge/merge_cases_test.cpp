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
    std::string data;      // D.DAT, lines ending in "\n" (written as CR LF, so the output's are CR LF)
    std::string addition;  // A.DAT
    std::vector<std::string> args;
    std::string expected;  // the file written (D.DAT, or OUT.DAT with -o), line ends CR LF
    std::string warnings = "";  // standard error
};

// The warning for a deletion line that removed nothing.
std::string unmatched(const std::string& line) { return "削除する予定が見つかりません:" + line + "\n"; }

// merge_cases copies these lists while it is built. Variables at namespace scope in one file are
// initialized in the order they are defined, so the lists must stay above the table.
const std::vector<std::string> merge_args = {"D.DAT", "A.DAT"};
const std::vector<std::string> sort_args = {"-s", "-fD.DAT"};
// The -o argument must stay second, because OutputBytes looks for it at args[1].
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
     "#head1\nhead entry\n#addhead\n\n@A\n\nb\na\n\n@B\n\ny\nz\n",
     "ラベルの中のコメント 2 行は書き出していません\n"},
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
        // A new folder for each row keeps an OUT.DAT or a merged D.DAT from reaching the next one.
        MergeBench bench;
        bench.put("D.DAT", dos(c.data));
        bench.put("A.DAT", dos(c.addition));
        const MergeOutcome o = bench.run(c.args);
        EXPECT_EQ(o.run.status, 0) << o.run.out;
        // A row that lists no warnings expects standard error to be empty.
        EXPECT_EQ(o.run.err, c.warnings);
        // Every argument list in the table has at least two entries, so this index is valid. Only
        // difference_args has -o there; the other rows overwrite D.DAT.
        const bool to_out = c.args[1] == "-oOUT.DAT";
        EXPECT_EQ(bench.get(to_out ? "OUT.DAT" : "D.DAT"), dos(c.expected));
        if (to_out) {
            EXPECT_EQ(bench.get("D.DAT"), dos(c.data));
        }
        EXPECT_EQ(bench.get("A.DAT"), dos(c.addition));
        EXPECT_TRUE(o.temp_left.empty());
    }
}

// The text with every line end as `line_end`.
std::string with_line_ends(std::string_view text, std::string_view line_end) {
    std::string s;
    for (char c : text) {
        if (c == '\n') {
            s += line_end;
        } else {
            s += c;
        }
    }
    return s;
}

// The output ends its lines as the data file's first line ends: a lone LF keeps LF,
// anything else (CR LF, no line end at all) gives CR LF. In every mode, whatever the
// addition file's lines end with.
TEST(MergeRules, OutputKeepsTheDataFilesFirstLineEnd) {
    struct Form {
        const char* name;
        std::string data;
        std::string_view line_end;
    };
    const Form forms[] = {
        {"LF", "@A\nb\na\n@B\nz\n", "\n"},
        {"CR LF", "@A\r\nb\r\na\r\n@B\r\nz\r\n", "\r\n"},
        {"LF first, then CR LF", "@A\nb\r\na\r\n@B\r\nz\r\n", "\n"},
        {"CR LF first, then LF", "@A\r\nb\na\n@B\nz\n", "\r\n"},
        {"LF, without one on the last line", "@A\nb\na\n@B\nz", "\n"},
    };
    struct Mode {
        std::vector<std::string> args;
        const char* written;
        std::string expected;
    };
    const Mode modes[] = {
        {merge_args, "D.DAT", "\n@A\n\na\nb\nc\n\n@B\n\nz\n"},
        {{"-s", "-fD.DAT"}, "D.DAT", "\n@A\n\na\nb\n\n@B\n\nz\n"},
        {{"-oOUT.DAT", "D.DAT", "A.DAT"}, "OUT.DAT", "\n@A\n\na\nb\nc\n\n@B\n\nz\n"},
        {difference_args, "OUT.DAT", "\n@A\n\na\nb\nc\n\n@B\n\nz\n"},
    };
    for (const Form& f : forms) {
        for (const Mode& m : modes) {
            SCOPED_TRACE(std::string(f.name) + ", " + m.args[0]);
            MergeBench bench;
            bench.put("D.DAT", f.data);
            // The addition's own line ends have no say.
            bench.put("A.DAT", f.line_end == "\n" ? dos("@A\nc\n") : "@A\nc\n");
            const MergeOutcome o = bench.run(m.args);
            EXPECT_EQ(o.run.status, 0) << o.run.err;
            EXPECT_EQ(bench.get(m.written), with_line_ends(m.expected, f.line_end));
        }
    }
    // No line end at all, and a first line cut off by 1Ah before its line end: CR LF.
    for (const std::string& data : {std::string("@A"), std::string("@A\x1a\n")}) {
        MergeBench bench;
        bench.put("D.DAT", data);
        bench.put("A.DAT", "@A\nc\n");
        EXPECT_EQ(bench.run(merge_args).run.status, 0);
        EXPECT_EQ(bench.get("D.DAT"), dos("\n@A\n\nc\n"));
    }
    // An LF file stays LF however often it is merged, its UTF-8 mark kept.
    MergeBench bench;
    bench.put("D.DAT", "\xEF\xBB\xBF@A\nb\n");
    bench.put("A.DAT", dos("@A\na\n"));
    for (int run = 0; run < 2; ++run) {
        EXPECT_EQ(bench.run(merge_args).run.status, 0);
        EXPECT_EQ(bench.get("D.DAT"), "\xEF\xBB\xBF\n@A\n\na\nb\n");
    }
}

// Comment lines after the data file's first label line are not written; a run that
// succeeds says how many, on standard error right before its finished message. The
// header's comments are written, and the addition file's are not the user's schedule.
TEST(MergeRules, CommentsLeftOutAreCounted) {
    struct Case {
        const char* name;
        std::string data, addition;
        std::vector<std::string> args;
        std::string err;
    };
    const Case cases[] = {
        {"comments in the header only", "#one\n# two\n@A\n1\n", "@A\n2\n", merge_args, ""},
        {"no comment", "@A\n1\n", "@A\n2\n", merge_args, ""},
        {"comments inside labels, also one the addition does not name",
         "#head\n@A\n# 年末は大掃除を忘れずに\n1\n@B\n#b\n#\n", "@A\n#add\n2\n", merge_args,
         "ラベルの中のコメント 3 行は書き出していません\n"},
        {"with -s", "@A\n#a\n1\n", "", sort_args, "ラベルの中のコメント 1 行は書き出していません\n"},
        {"with -d", "@A\n#a\n1\n", "@A\n2\n", difference_args,
         "ラベルの中のコメント 1 行は書き出していません\n"},
        {"only the addition has them", "@A\n1\n", "#h\n@A\n#a\n2\n", merge_args, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MergeBench bench;
        bench.put("D.DAT", dos(c.data));
        bench.put("A.DAT", dos(c.addition));
        const MergeOutcome o = bench.run(c.args);
        EXPECT_EQ(o.run.status, 0);
        EXPECT_EQ(o.run.err, c.err);
        EXPECT_TRUE(o.run.out.ends_with("ファイルに書き込みます\n終了しました\n")) << o.run.out;
    }
    // Right before the finished message where both streams meet.
    MergeBench bench;
    bench.put("D.DAT", dos("@A\n#a\n1\n"));
    bench.put("A.DAT", dos("@A\n2\n"));
    RunRequest r = bench.request(merge_args);
    r.args = {"-c", "exec \"$0\" \"$@\" 2>&1", r.program, "D.DAT", "A.DAT"};
    r.program = "/bin/sh";
    const RunResult together = run_program(r);
    EXPECT_TRUE(together.out.ends_with(
        "ファイルに書き込みます\nラベルの中のコメント 1 行は書き出していません\n終了しました\n"))
        << together.out;
    // A run that fails says nothing of them, and leaves the file as it was.
    bench.put("D.DAT", dos("@A\n#a\n1\n"));
    const MergeOutcome failed = bench.run({"D.DAT", "NONE.DAT"});
    EXPECT_EQ(failed.run.status, 1);
    EXPECT_EQ(failed.run.err.find("ラベルの中のコメント"), std::string::npos);
    EXPECT_EQ(bench.get("D.DAT"), dos("@A\n#a\n1\n"));
}

// The first run brings in a and c, and -b removes b. In the second run a and c are duplicates,
// while the addition's own b comes back in and is removed again by -b, so the bytes stay the same.
TEST(MergeRules, MergingTwiceEqualsOnce) {
    MergeBench bench;
    bench.put("D.DAT", dos("@A\nb\n@B\nx\n"));
    bench.put("A.DAT", dos("@A\na\nb\n-b\n@C\nc\n"));
    ASSERT_EQ(bench.run(merge_args).run.status, 0);
    const std::string once = bench.get("D.DAT");
    // The exact text is checked too, since two runs that were wrong in the same way would still
    // equal each other.
    EXPECT_EQ(once, dos("\n@A\n\na\n\n@B\n\nx\n\n@C\n\nc\n"));
    ASSERT_EQ(bench.run(merge_args).run.status, 0);
    EXPECT_EQ(bench.get("D.DAT"), once);
}

}  // namespace
