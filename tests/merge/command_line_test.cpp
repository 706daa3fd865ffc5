// kvmerge's command line as a user meets it: which files a run takes and writes,
// what it prints, its exit status, and the files it leaves.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "merge/kvmerge_run.h"
#include "util/text.h"

using namespace kalvio::testing;

namespace {

const std::string a_dat = "@aone\n2\n";
const std::string b_dat = "@btwo\n1\n";
const std::string c_dat = "@cthree\n3\n";
const std::string k_dat = "@kfour\n4\n";

// The messages of a run that gets as far as opening its files.
std::string settings(const std::string& data, const std::string& addition, const std::string& output,
                     bool sort_all = false, bool difference = false) {
    std::string s = (difference ? "データファイル1: " : "データファイル : ") + data + "\n";
    if (addition.empty() && sort_all) {
        s += "  追加ファイル : *** なし ***\n";
    } else {
        s += (difference ? "データファイル2: " : "  追加ファイル : ") + addition + "\n";
    }
    s += "  出力ファイル : " + output + "\n";
    if (sort_all) s += "すべてのラベルのソートを行います\n";
    return s;
}

// The messages of the passes and the end of a run that succeeds.
std::string passes(const std::string& rebuilt, const std::string& added) {
    return "テンポラリファイルを作成しています\n既存ラベルのデータを検索します\n" + rebuilt +
           "新規ラベルのデータを検索します\n" + added + "ファイルに書き込みます\n終了しました\n";
}

// The open failure and the usage screen after it, on standard error.
std::string cannot_open(const std::string& kind, const std::string& name,
                        const std::string& reason = "（ファイルがありません）") {
    return kind + "ファイルが開けません:" + name + reason + "\n" + merge_usage;
}

const std::string difference_needs =
    "データファイルを2つ、さらに -o<出力ファイル> を指定して下さい\nデータが書き込めません\n";

struct CommandCase {
    std::vector<std::string> args;
    std::string out;  // after the banner and credit line
    int status;
    FileMap changed;  // files written or made; all others must stay as they were
    std::string err = {};
};

const CommandCase command_cases[] = {
    {{}, merge_usage, 1, {}},
    {{"-h"}, merge_usage, 1, {}},
    {{"A.DAT", "-?", "B.DAT"}, merge_usage, 1, {}},
    {{"/H"}, merge_usage, 1, {}},
    {{"A.DAT", "B.DAT", "C.DAT"},
     settings("A.DAT", "B.DAT", "A.DAT") + passes("", "two\n"), 0,
     {{"A.DAT", "\n@aone\n\n2\n\n@btwo\n\n1\n"}}},
    {{"A.DAT", "-fB.DAT"},
     settings("B.DAT", "A.DAT", "B.DAT") + passes("", "one\n"), 0,
     {{"B.DAT", "\n@btwo\n\n1\n\n@aone\n\n2\n"}}},
    {{"A.DAT", "B.DAT", "-fC.DAT"},
     settings("C.DAT", "B.DAT", "C.DAT") + passes("", "two\n"), 0,
     {{"C.DAT", "\n@cthree\n\n3\n\n@btwo\n\n1\n"}}},
    // A lone -o names no file: the next two arguments are data and addition files.
    {{"-o", "C.DAT", "B.DAT"},
     settings("C.DAT", "B.DAT", "C.DAT") + passes("", "two\n"), 0,
     {{"C.DAT", "\n@cthree\n\n3\n\n@btwo\n\n1\n"}}},
    {{"-x", "-oOUT.DAT", "A.DAT", "B.DAT"},
     settings("A.DAT", "B.DAT", "OUT.DAT") + passes("", "two\n"), 0,
     {{"OUT.DAT", "\n@aone\n\n2\n\n@btwo\n\n1\n"}}},
    // Without an addition file, -s sorts the default data file; no file NUL appears.
    {{"/S"},
     settings("./KALVIO.DAT", "", "./KALVIO.DAT", true) + passes("four\n", ""), 0,
     {{"KALVIO.DAT", "\n@kfour\n\n4\n"}}},
    {{"-sd", "-fA.DAT"},
     settings("A.DAT", "", "A.DAT", true) + passes("one\n", ""), 0,
     {{"A.DAT", "\n@aone\n\n2\n"}}},
    {{"-s", "A.DAT"},
     settings("./KALVIO.DAT", "A.DAT", "./KALVIO.DAT", true) + passes("four\n", "one\n"), 0,
     {{"KALVIO.DAT", "\n@kfour\n\n4\n\n@aone\n\n2\n"}}},
    {{"-d", "A.DAT", "B.DAT"}, "", 1, {}, difference_needs},
    {{"-d", "-oOUT.DAT"}, "", 1, {}, difference_needs},
    {{"-d", "-oOUT.DAT", "B.DAT"},
     settings("./KALVIO.DAT", "B.DAT", "OUT.DAT", true, true) + passes("four\n", "two\n"), 0,
     {{"OUT.DAT", "\n@kfour\n\n4\n\n@btwo\n\n1\n"}}},
    {{"A.DAT", "MISSING.DAT"},
     settings("A.DAT", "MISSING.DAT", "A.DAT"), 1, {}, cannot_open("追加", "MISSING.DAT")},
    {{"-fNONE.DAT", "B.DAT"},
     settings("NONE.DAT", "B.DAT", "NONE.DAT"), 1, {}, cannot_open("データ", "NONE.DAT")},
    {{"-fA.DAT"},
     settings("A.DAT", "", "A.DAT"), 1, {}, cannot_open("追加", "")},
    // A name typed on the command line is a file name, NUL included.
    {{"-s", "-fA.DAT", "NUL"},
     settings("A.DAT", "NUL", "A.DAT", true), 1, {}, cannot_open("追加", "NUL")},
};

TEST(CommandLine, MessagesStatusAndFiles) {
    for (const auto& c : command_cases) {
        std::string shown;
        for (const auto& a : c.args) shown += "[" + a + "] ";
        SCOPED_TRACE(shown);
        MergeBench bench;
        const FileMap before = {{"A.DAT", dos(a_dat)}, {"B.DAT", dos(b_dat)},
                                {"C.DAT", dos(c_dat)}, {"KALVIO.DAT", dos(k_dat)}};
        for (const auto& [name, bytes] : before) bench.put(name, bytes);
        const MergeOutcome o = bench.run(c.args);
        EXPECT_EQ(o.run.out, merge_head + c.out);
        EXPECT_EQ(o.run.err, c.err);
        EXPECT_EQ(o.run.status, c.status);
        FileMap expected = before;
        for (const auto& [name, text] : c.changed) expected[name] = dos(text);
        EXPECT_EQ(o.files, expected);
        EXPECT_TRUE(o.temp_left.empty());
    }
}

// --help and --version come before the banner and everything else: nothing is
// opened, merged or written, whatever else the command line says.
TEST(CommandLine, HelpAndVersion) {
    struct Case { std::vector<std::string> args; std::string out; };
    const Case cases[] = {
        {{"--help"}, merge_usage},
        {{"--version"}, "kvmerge 0.04\n"},
        {{"A.DAT", "B.DAT", "--help"}, merge_usage},
        {{"-s", "--version", "--help"}, "kvmerge 0.04\n"},
        {{"-h", "--help", "--version"}, merge_usage},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.back());
        MergeBench bench;
        bench.put("A.DAT", dos(a_dat));
        bench.put("B.DAT", dos(b_dat));
        const MergeOutcome o = bench.run(c.args);
        EXPECT_EQ(o.run.out, c.out);
        EXPECT_EQ(o.run.err, "");
        EXPECT_EQ(o.run.status, 0);
        EXPECT_EQ(o.files, (FileMap{{"A.DAT", dos(a_dat)}, {"B.DAT", dos(b_dat)}}));
        EXPECT_TRUE(o.temp_left.empty());
    }
}

// Where the temporary files go shows in the message when they can't be made.
TEST(CommandLine, TemporaryDirectoryFromEnvironment) {
    struct Case { std::vector<std::string> env; const char* dir; };
    const Case cases[] = {
        {{"TEMP=/nonexistent/a"}, "/nonexistent/a/"},
        {{"TEMP=/nonexistent/a/", "TMP=/nonexistent/b"}, "/nonexistent/a/"},
        {{"TEMP=", "TMP=/nonexistent/b", "TMPDIR=/nonexistent/c"}, "/nonexistent/b/"},
        {{"TEMP=", "TMPDIR=/nonexistent/c"}, "/nonexistent/c/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dir);
        MergeBench bench;
        bench.put("A.DAT", dos(a_dat));
        bench.put("B.DAT", dos(b_dat));
        const MergeOutcome o = bench.run({"A.DAT", "B.DAT"}, c.env);
        EXPECT_EQ(o.run.out, merge_head + settings("A.DAT", "B.DAT", "A.DAT") +
                                 "テンポラリファイルを作成しています\n");
        EXPECT_EQ(o.run.err, cannot_open("テンポラリ", std::string(c.dir) + "KVMERGE0.$$$"));
        EXPECT_EQ(o.run.status, 1);
        EXPECT_EQ(bench.get("A.DAT"), dos(a_dat));
    }
}

// Without a copy beside the program, the default data file is the user's: in
// XDG_DATA_HOME when that is absolute, else under HOME.
TEST(CommandLine, DefaultDataFileInTheUsersDataFolder) {
    ScratchDir home;
    const std::string in_home = home.file(".local/share/kalvio/KALVIO.DAT");
    const std::string in_xdg = home.file("xdg/kalvio/KALVIO.DAT");
    struct Case { std::vector<std::string> env; std::string path; };
    const Case cases[] = {
        {{"HOME=" + home.path()}, in_home},
        {{"HOME=" + home.path(), "XDG_DATA_HOME=" + home.file("xdg")}, in_xdg},
        {{"HOME=" + home.path(), "XDG_DATA_HOME=xdg"}, in_home},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        MergeBench bench;
        std::filesystem::create_directories(std::filesystem::path(c.path).parent_path());
        { std::ofstream(c.path, std::ios::binary) << dos(k_dat); }
        MergeOutcome o = bench.run({"-s"}, c.env);
        EXPECT_EQ(o.run.out, merge_head + settings(c.path, "", c.path, true) + passes("four\n", ""));
        EXPECT_EQ(o.run.status, 0);
        EXPECT_TRUE(o.files.empty());
        std::ifstream sorted(c.path, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(sorted), {}), dos("\n@kfour\n\n4\n"));
        std::filesystem::remove(c.path);
        // Nothing there: the failure names it, and nothing is made.
        o = bench.run({"-s"}, c.env);
        EXPECT_EQ(o.run.out, merge_head + settings(c.path, "", c.path, true));
        EXPECT_EQ(o.run.err, cannot_open("データ", c.path));
        EXPECT_EQ(o.run.status, 1);
        EXPECT_FALSE(std::filesystem::exists(c.path));
        // A copy beside the program wins.
        bench.put("KALVIO.DAT", dos(a_dat));
        o = bench.run({"-s"}, c.env);
        EXPECT_EQ(o.run.out, merge_head + settings("./KALVIO.DAT", "", "./KALVIO.DAT", true) + passes("one\n", ""));
        EXPECT_EQ(o.run.status, 0);
    }
}

// A label line of '@' and its character alone has an empty name; so has a bare '@'.
TEST(CommandLine, LabelNamesPrinted) {
    MergeBench bench;
    bench.put("D.DAT", dos("@Aしごと\n1\n@B\n2\n@\n3\n"));
    bench.put("A.DAT", dos("@Aしごと\n4\n@B\n5\n@\n6\n@Nあたらしい\n7\n@M\n8\n"));
    const MergeOutcome o = bench.run({"D.DAT", "A.DAT"});
    EXPECT_EQ(o.run.out, merge_head + settings("D.DAT", "A.DAT", "D.DAT") +
                             passes("しごと\n\n\n", "あたらしい\n\n"));
    EXPECT_EQ(o.run.status, 0);
}

}  // namespace

namespace {

// In a UTF-8 locale the messages are converted on their way out; the files never are.
TEST(CommandLine, MessagesFollowTheLocale) {
    MergeBench bench;
    bench.put("A.DAT", dos("@aあ\n2\n"));
    const MergeOutcome o = bench.run({"-s", "-fA.DAT"}, {"LC_ALL=C.UTF-8"});
    EXPECT_EQ(o.run.status, 0);
    EXPECT_TRUE(o.run.out.starts_with(utf8(u8"ぽこのカルビオ データ追加ユーティリティ Version 0.04\n")));
    EXPECT_NE(o.run.out.find(utf8(u8"既存ラベルのデータを検索します\nあ\n")), std::string::npos);
    EXPECT_EQ(bench.get("A.DAT"), dos("\n@aあ\n\n2\n"));
    // Also by the name of a locale that is not installed.
    for (const char* locale : {"LC_ALL=C.UTF-8", "LC_ALL=xx_XX.UTF-8"}) {
        SCOPED_TRACE(locale);
        const MergeOutcome missing = bench.run({"B.DAT", "なし.DAT"}, {locale});
        EXPECT_TRUE(missing.run.err.starts_with(utf8(u8"データファイルが開けません:B.DAT（ファイルがありません）\n\n使い方:")))
            << missing.run.err;
    }
    const MergeOutcome by_lang = bench.run({"--help"}, {"LC_ALL=", "LANG=xx_XX.utf8"});
    EXPECT_TRUE(by_lang.run.out.starts_with(utf8(u8"\n使い方: KvMerge [option]"))) << by_lang.run.out;
}

}  // namespace

namespace {

// Files named from the root: an existing path beginning with '/' is no option.
TEST(CommandLine, AbsolutePathsNameFiles) {
    MergeBench bench;
    bench.put("A.DAT", dos("@aone\n2\n"));
    bench.put("B.DAT", dos("@aone\n1\n"));
    const MergeOutcome o = bench.run({bench.file("A.DAT"), bench.file("B.DAT")});
    EXPECT_EQ(o.run.status, 0) << o.run.out;
    EXPECT_EQ(bench.get("A.DAT"), dos("\n@aone\n\n1\n2\n"));
    EXPECT_EQ(bench.get("B.DAT"), dos("@aone\n1\n"));
}

}  // namespace
