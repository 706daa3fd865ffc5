// Whole kvmerge runs on UTF-8 files: the bytes are kept, weekday entries still sort
// in weekday order, the mark stays where it was, and a file that mixes the two
// encodings or files in two encodings are refused.
#include <gtest/gtest.h>

#include <iconv.h>
#include <stdexcept>
#include <string>
#include <vector>

#include "merge/kvmerge_run.h"
#include "util/text.h"

using namespace kalvio::testing;

namespace {


const std::string mark = "\xEF\xBB\xBF";

const std::vector<std::string> merge_args = {"D.DAT", "A.DAT"};
const std::vector<std::string> sort_args = {"-s", "-fD.DAT"};
const std::vector<std::string> difference_args = {"-d", "-oOUT.DAT", "D.DAT", "A.DAT"};

// Texts of ASCII, weekday names and kana, written in UTF-8.
struct TwinCase {
    const char* name;
    std::string data, addition;
    std::vector<std::string> args;
};

// No result is written out here; the CP932 run supplies it. That needs characters which CP932 has
// and which sort alike in both encodings: あ is 82 A0 or E3 81 82, ｱ is B1 or EF BD B1, so あ comes
// first either way. A mark does not count in the key, so x月,21:00 in the addition meets 月,21:00 in
// the data.
const TwinCase twin_cases[] = {
    {"weekday order, marks, duplicates",
     utf8(u8"#ヘッダ\n@Aばんぐみ\n土,10:00-11:00,ｱﾆﾒ,\nZeta\n月,21:00-21:54,ドラマ,8ch\nbeta\nあいう\n"
          u8"10/1,a\n日,y\n"),
     utf8(u8"@Aばんぐみ\nx月,21:00-21:54,ドラマ,8ch\n!水,ニュース,\n火,w\n日,y\nｱｲｳ\n"), merge_args},
    {"deletion lines on the exact text",
     utf8(u8"@Aしごと\n3/1,かいぎ\n4/4,ﾃｽﾄ\n@Bてれび\n!3/1,かいぎ\n"),
     utf8(u8"@Aしごと\n-3/1,かいぎ\n@Bてれび\n-3/1,かいぎ\n@Cあたらしい\n月,ｼﾝ\n"), merge_args},
    {"every label sorted",
     utf8(u8"@Aあ\n金,b\n木,a\n-木,a\n@Bい\nｲ\nｱ\n"), "", sort_args},
    {"difference",
     utf8(u8"@Aあ\n1/1,あ\n2/2,い\n3/3,う\n3/3,う\n日,え\n"),
     utf8(u8"@Aあ\n2/2,い\n4/4,お\n@Bか\n5/5,き\n5/5,き\n土,く\n"), difference_args},
};

// The second argument tells where the result is: only difference_args has -oOUT.DAT there, while a
// merge and a sort write back to D.DAT. A list needs at least two arguments.
std::string written(const MergeBench& bench, const std::vector<std::string>& args) {
    return bench.get(args[1] == "-oOUT.DAT" ? "OUT.DAT" : "D.DAT");
}

}  // namespace

// The CP932 run is the reference: its output, converted to UTF-8, has to match byte for byte what
// the same texts give as UTF-8 files. A change that affects both encodings equally does not fail
// here.
TEST(Utf8Merge, ResultIsTheUtf8TwinOfTheCp932Result) {
    for (const auto& c : twin_cases) {
        SCOPED_TRACE(c.name);
        MergeBench cp932;
        cp932.put("D.DAT", dos(to_cp932(c.data)));
        cp932.put("A.DAT", dos(to_cp932(c.addition)));
        const MergeOutcome want = cp932.run(c.args);
        ASSERT_EQ(want.run.status, 0) << want.run.out;
        const std::string twin = to_utf8(written(cp932, c.args));

        struct Form { const char* name; std::string data_mark, addition_mark; std::string result_mark; };
        // The result's mark follows the data file alone; a mark on the addition must not reach the
        // output.
        const Form forms[] = {
            {"no marks", "", "", ""},
            {"marked data file", mark, "", mark},
            {"marked addition file", "", mark, ""},
            {"both marked", mark, mark, mark},
        };
        for (const auto& f : forms) {
            SCOPED_TRACE(f.name);
            MergeBench bench;
            bench.put("D.DAT", dos(f.data_mark + c.data));
            bench.put("A.DAT", dos(f.addition_mark + c.addition));
            const MergeOutcome got = bench.run(c.args);
            EXPECT_EQ(got.run.status, 0) << got.run.out;
            EXPECT_EQ(written(bench, c.args), f.result_mark + twin);
            // The screen shows the same messages, label names and deletion lines included.
            EXPECT_EQ(got.run.out, want.run.out);
            EXPECT_EQ(got.run.err, want.run.err);
            EXPECT_TRUE(got.temp_left.empty());
        }
    }
}

TEST(Utf8Merge, WeekdaysBetweenCapitalsAndSmallLettersOtherwiseUtf8Bytes) {
    MergeBench bench;
    // 漾 is E6 BC BE in UTF-8 and E0 40 in CP932, ｱ EF BD B1 and B1: their order
    // turns round with the encoding.
    bench.put("D.DAT", dos(utf8(u8"@Aあ\nｱ\n漾\nあいう\nbeta\n土,z\n火,w\n月,x\n日,y\nZeta\n2/1,b\n10/1,a\n")));
    bench.put("A.DAT", dos(utf8(u8"@Aあ\n!水,v\n")));
    ASSERT_EQ(bench.run(merge_args).run.status, 0);
    // Text order puts 10/1 before 2/1, as '1' is below '2'. The weekday keys _0 to _6 fall between
    // Zeta and beta because '_' lies between 'Z' and 'a'; !水 sorts as _3 and keeps its mark. The
    // rest goes by lead byte: あ E3, 漾 E6, ｱ EF.
    EXPECT_EQ(bench.get("D.DAT"),
              dos(utf8(u8"\n@Aあ\n\n10/1,a\n2/1,b\nZeta\n日,y\n月,x\n火,w\n!水,v\n土,z\nbeta\nあいう\n漾\nｱ\n")));
}

TEST(Utf8Merge, MixedEncodingsAreRefused) {
    const std::string utf8_text = utf8(u8"@Aしごと\n3/1,会議\n");
    const std::string cp932_text = to_cp932(utf8_text);
    // Both prefixes fill ten columns before the space and colon, counting シ, フ and ト as two each,
    // so the colons line up. The UTF-8 file is named first whichever argument it is.
    const std::string utf8_line = "     UTF-8 : ";
    const std::string cp932_line = " シフトJIS : ";
    struct Case {
        const char* name;
        std::string data, addition;
        std::vector<std::string> args;
        std::string utf8_file, cp932_file;
    };
    // A mark settles a file as UTF-8 even when its text is all ASCII, which would otherwise go
    // with either encoding.
    const Case cases[] = {
        {"UTF-8 data, CP932 addition", utf8_text, cp932_text, merge_args, "D.DAT", "A.DAT"},
        {"CP932 data, UTF-8 addition", cp932_text, utf8_text, merge_args, "A.DAT", "D.DAT"},
        {"marked ASCII data", mark + "@A\n1\n", cp932_text, merge_args, "D.DAT", "A.DAT"},
        {"marked addition", cp932_text, mark + "@A\n1\n", merge_args, "A.DAT", "D.DAT"},
        {"difference", utf8_text, cp932_text, difference_args, "D.DAT", "A.DAT"},
        {"to another output", cp932_text, utf8_text, {"-oOUT.DAT", "D.DAT", "A.DAT"}, "A.DAT", "D.DAT"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MergeBench bench;
        bench.put("D.DAT", dos(c.data));
        bench.put("A.DAT", dos(c.addition));
        // Taken after both puts and before the run, so the comparison also shows that the cases
        // with -oOUT.DAT made no OUT.DAT.
        const FileMap before = bench.files();
        const MergeOutcome o = bench.run(c.args);
        EXPECT_EQ(o.run.status, 1);
        const std::string message = "文字コードの違うファイルはマージできません。何も書き込みません\n" +
                                    utf8_line + c.utf8_file + "\n" + cp932_line + c.cp932_file + "\n";
        EXPECT_EQ(o.run.err, message);
        EXPECT_EQ(o.files, before);
        EXPECT_TRUE(o.temp_left.empty());
    }
}

TEST(Utf8Merge, AFileOfBothEncodingsIsRefused) {
    const std::string cp932_line = "12/21,歯医者\n";  // a narrow literal: CP932
    const std::string utf8_line = utf8(u8"12/21,歯医者\n");
    const std::string kana = "3/1,ﾃｽﾄ ﾐｽ ﾂｰ\n";    // CP932 whose bytes are partly UTF-8
    // The hint names the conversion of the fewer lines; when there are as many of
    // each, of the lines that differ from the first (the mark counts as UTF-8).
    const std::string to_utf8_hint = "シフトJIS の行（1 行）を iconv -f CP932 -t UTF-8 で変換すると UTF-8 にそろいます\n";
    const std::string to_cp932_hint = "UTF-8 の行（1 行）を iconv -f UTF-8 -t CP932 で変換すると シフトJIS にそろいます\n";
    struct Case {
        const char* name;
        std::string data, addition;
        std::vector<std::string> args;
        std::string message;
    };
    const Case cases[] = {
        {"UTF-8 data, one CP932 line", utf8(u8"@Aしごと\n3/1,会議\n") + cp932_line, utf8(u8"@Aしごと\n"),
         merge_args, "D.DAT（3 行目）\n" + to_utf8_hint},
        {"CP932 data, one UTF-8 line", "#" + kana + "@Aしごと\n" + utf8_line + "3/1,会議\n", "", merge_args,
         "D.DAT（3 行目）\n" + to_cp932_hint},
        {"the addition file", "@Aしごと\n", utf8(u8"@Bてれび\n\n") + utf8_line + cp932_line, merge_args,
         "A.DAT（4 行目）\n" + to_utf8_hint},
        {"marked, a CP932 line after the mark", mark + "@A\n" + kana, "", merge_args, "D.DAT（2 行目）\n" + to_utf8_hint},
        {"marked, CP932 on the mark's own line", mark + "@Aしごと\n", "", merge_args, "D.DAT（1 行目）\n" + to_utf8_hint},
        {"sorted alone", utf8(u8"@Aしごと\n") + cp932_line, "", sort_args, "D.DAT（2 行目）\n" + to_utf8_hint},
        {"difference", utf8(u8"@Aしごと\n"), "@A\n" + kana + utf8_line, difference_args, "A.DAT（3 行目）\n" + to_cp932_hint},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MergeBench bench;
        bench.put("D.DAT", dos(c.data));
        bench.put("A.DAT", dos(c.addition));
        const FileMap before = bench.files();
        const MergeOutcome o = bench.run(c.args);
        EXPECT_EQ(o.run.status, 1);
        EXPECT_EQ(o.run.err, "文字コードが混在しています:" + c.message);
        EXPECT_EQ(o.run.out.find("終了しました"), std::string::npos) << o.run.out;
        EXPECT_EQ(o.files, before);
        EXPECT_TRUE(o.temp_left.empty());
    }
}

TEST(Utf8Merge, LinesOfOneEncodingAreNoMixture) {
    // Half-width katakana pairs that are valid UTF-8 stay CP932; UTF-8 text with
    // characters CP932 lacks stays UTF-8.
    struct Case { const char* name; std::string data; };
    // The bytes of the 3/2 and 3/3 lines are valid in both encodings and settle nothing; the label
    // line, valid only as CP932, does.
    const Case cases[] = {
        {"CP932", "@Aしごと\n3/1,ﾃｽﾄ\n3/2,ﾐｽ\n3/3,ﾂｰ\n3/4,会議\n"},
        {"UTF-8", utf8(u8"@Aしごと😀\n3/1,会議〜\n3/2,¥100の会費\n")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MergeBench bench;
        bench.put("D.DAT", dos(c.data));
        const MergeOutcome o = bench.run(sort_args);
        EXPECT_EQ(o.run.status, 0) << o.run.err;
        EXPECT_TRUE(o.run.err.empty()) << o.run.err;
    }
}

TEST(Utf8Merge, AsciiGoesWithEitherEncoding) {
    struct Case { const char* name; std::string data, addition, expected; };
    // The order shows that weekdays are recognised in the encoding of the file that has them: keys
    // _0 and _2 put 日 and 火 before b. Compared as raw bytes, b (62) would come first, since both
    // names start above 7F.
    const Case cases[] = {
        {"ASCII data, UTF-8 addition: UTF-8 weekdays", "@A\nb\n", utf8(u8"@A\n火,1\n日,2\n"),
         utf8(u8"\n@A\n\n日,2\n火,1\nb\n")},
        {"UTF-8 data, ASCII addition", utf8(u8"@A\n火,1\n日,2\n"), "@A\nb\n",
         utf8(u8"\n@A\n\n日,2\n火,1\nb\n")},
        {"ASCII data, CP932 addition: CP932 weekdays", "@A\nb\n", "@A\n火,1\n日,2\n",
         "\n@A\n\n日,2\n火,1\nb\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MergeBench bench;
        bench.put("D.DAT", dos(c.data));
        bench.put("A.DAT", dos(c.addition));
        EXPECT_EQ(bench.run(merge_args).run.status, 0);
        EXPECT_EQ(bench.get("D.DAT"), dos(c.expected));
    }
}

TEST(Utf8Merge, LabelNamesShowInTheLocale) {
    // 仕 takes two bytes in CP932 and three in UTF-8, so the name 仕事 starts at a different offset
    // in each. D.DAT has only しごと, so the other two labels are listed as new.
    const std::string data = utf8(u8"@Aしごと\n1\n"), addition = utf8(u8"@Aしごと\n2\n@Bてれび\n3\n@仕仕事\n4\n");
    // A double-byte label character is one character: the name follows it.
    const std::string shown = utf8(u8"既存ラベルのデータを検索します\nしごと\n新規ラベルのデータを検索します\nてれび\n仕事\n");
    // The locale, not the files' encoding, decides how names are shown, so both passes expect the
    // same UTF-8 text.
    for (const bool in_utf8 : {true, false}) {
        SCOPED_TRACE(in_utf8 ? "UTF-8 files" : "CP932 files");
        MergeBench bench;
        bench.put("D.DAT", dos(in_utf8 ? data : to_cp932(data)));
        bench.put("A.DAT", dos(in_utf8 ? addition : to_cp932(addition)));
        const MergeOutcome o = bench.run(merge_args, {"LC_ALL=C.UTF-8"});
        EXPECT_EQ(o.run.status, 0);
        EXPECT_NE(o.run.out.find(shown), std::string::npos) << o.run.out;
    }
}
