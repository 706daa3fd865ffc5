// kvmerge's command line as a user meets it: which files a run takes and writes,
// what it prints, its exit status, and the files it leaves.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "common/version.h"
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
    std::string err = {};  // standard error
};

// The outcome a case asks for: its messages and status, the files it names written
// and every other file as it was, no temporary file left.
void expect_outcome(const MergeOutcome& o, const FileMap& before, const CommandCase& c) {
    EXPECT_EQ(o.run.out, merge_head + c.out);
    EXPECT_EQ(o.run.err, c.err);
    EXPECT_EQ(o.run.status, c.status);
    FileMap expected = before;
    for (const auto& [name, text] : c.changed) expected[name] = dos(text);
    EXPECT_EQ(o.files, expected);
    EXPECT_TRUE(o.temp_left.empty());
}

// Runs a case in a bench of its own that holds A, B, C and KALVIO.DAT.
void run_in_fresh_bench(const CommandCase& c) {
    std::string shown;
    for (const auto& a : c.args) shown += "[" + a + "] ";
    SCOPED_TRACE(shown);
    MergeBench bench;
    const FileMap before = {{"A.DAT", dos(a_dat)}, {"B.DAT", dos(b_dat)},
                            {"C.DAT", dos(c_dat)}, {"KALVIO.DAT", dos(k_dat)}};
    for (const auto& [name, bytes] : before) bench.put(name, bytes);
    expect_outcome(bench.run(c.args), before, c);
}

std::string lone(const std::string& option, const std::string& word) {
    return option + " にファイル名が続いていません（" + option + word + " のように続けて書きます）\n";
}

std::string unused(const std::string& name) { return "3つ目のファイル名は使いません:" + name + "\n"; }

// The refusal of an option the program does not know, and the usage screen after it.
std::string unknown(const std::string& arg) { return "知らないオプションです:" + arg + "\n" + merge_usage; }

const CommandCase command_cases[] = {
    {{}, merge_usage, 1, {}},
    {{"-h"}, merge_usage, 1, {}},
    {{"A.DAT", "-?", "B.DAT"}, merge_usage, 1, {}},
    {{"/H"}, merge_usage, 1, {}},
    {{"A.DAT", "B.DAT", "C.DAT"},
     settings("A.DAT", "B.DAT", "A.DAT") + passes("", "two\n"), 0,
     {{"A.DAT", "\n@aone\n\n2\n\n@btwo\n\n1\n"}}, unused("C.DAT")},
    {{"-fA.DAT", "B.DAT", "C.DAT", "KALVIO.DAT"},
     settings("A.DAT", "B.DAT", "A.DAT") + passes("", "two\n"), 0,
     {{"A.DAT", "\n@aone\n\n2\n\n@btwo\n\n1\n"}}, unused("C.DAT") + unused("KALVIO.DAT")},
    {{"A.DAT", "-fB.DAT"},
     settings("B.DAT", "A.DAT", "B.DAT") + passes("", "one\n"), 0,
     {{"B.DAT", "\n@btwo\n\n1\n\n@aone\n\n2\n"}}},
    {{"A.DAT", "B.DAT", "-fC.DAT"},
     settings("C.DAT", "B.DAT", "C.DAT") + passes("", "two\n"), 0,
     {{"C.DAT", "\n@cthree\n\n3\n\n@btwo\n\n1\n"}}},
    // A lone -o names no file: the next two arguments are data and addition files.
    {{"-o", "C.DAT", "B.DAT"},
     settings("C.DAT", "B.DAT", "C.DAT") + passes("", "two\n"), 0,
     {{"C.DAT", "\n@cthree\n\n3\n\n@btwo\n\n1\n"}}, lone("-o", "出力ファイル")},
    {{"-O", "C.DAT", "A.DAT", "B.DAT"},
     settings("C.DAT", "A.DAT", "C.DAT") + passes("", "one\n"), 0,
     {{"C.DAT", "\n@cthree\n\n3\n\n@aone\n\n2\n"}}, lone("-O", "出力ファイル") + unused("B.DAT")},
    {{"/F", "A.DAT", "B.DAT"},
     settings("A.DAT", "B.DAT", "A.DAT") + passes("", "two\n"), 0,
     {{"A.DAT", "\n@aone\n\n2\n\n@btwo\n\n1\n"}}, lone("/F", "データファイル")},
    // The warnings of the arguments before -h still come; nothing after it is looked at.
    {{"-f", "-h", "-o"}, merge_usage, 1, {}, lone("-f", "データファイル")},
    {{"-d", "-o", "OUT.DAT", "B.DAT"}, "", 1, {}, lone("-o", "出力ファイル") + difference_needs},
    // An option it does not know ends the run before anything is opened.
    {{"-x", "-oOUT.DAT", "A.DAT", "B.DAT"}, "", 1, {}, unknown("-x")},
    // Without an addition file, -s sorts the default data file; no file NUL appears.
    {{"/S"},
     settings("./KALVIO.DAT", "", "./KALVIO.DAT", true) + passes("four\n", ""), 0,
     {{"KALVIO.DAT", "\n@kfour\n\n4\n"}}},
    {{"-sd", "-fA.DAT"}, "", 1, {}, unknown("-sd")},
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
    for (const auto& c : command_cases) run_in_fresh_bench(c);
}

// kvmerge does nothing it has to guess. An option whose letter it does not know, an
// -s or -d with more behind the letter, a lone '-' or '/', and any argument of two
// dashes but --help and --version are refused as typed, after the banner and the
// warnings of the arguments before it, before any file name is settled or opened;
// what follows it is not looked at. Capitals and '/' still name the known options.
TEST(CommandLine, UnknownOptionsRefusedBeforeAnythingIsOpened) {
    const char* refused[] = {"-x", "-X", "/x", "-m30", "-q", "-sd", "-sort", "-S1", "/Sd", "-dry", "-D2",
                             "/dx", "-", "/", "--", "--dry-run", "--helpx", "--HELP", "--version=1", "---"};
    for (const char* arg : refused) {
        // Before the files, between them, and with a data file that is not there,
        // whose open would be the first thing to fail.
        for (const std::vector<std::string>& args : {std::vector<std::string>{arg, "A.DAT", "B.DAT"},
                                                     std::vector<std::string>{"A.DAT", arg, "B.DAT"},
                                                     std::vector<std::string>{"-fNONE.DAT", arg, "B.DAT", "-h"}}) {
            SCOPED_TRACE(args[0] + " " + args[1]);
            CommandCase c{args, "", 1, {}, unknown(arg)};
            MergeBench bench;
            const FileMap before = {{"A.DAT", dos(a_dat)}, {"B.DAT", dos(b_dat)}, {"KALVIO.DAT", dos(k_dat)}};
            for (const auto& [name, bytes] : before) bench.put(name, bytes);
            expect_outcome(bench.run(args), before, c);
        }
    }
    const CommandCase in_order[] = {
        // Warnings of the arguments before it stay; arguments after it are not looked at.
        {{"-o", "-x", "-h", "-f"}, "", 1, {}, lone("-o", "出力ファイル") + unknown("-x")},
        {{"A.DAT", "B.DAT", "C.DAT", "--dry-run", "D.DAT"}, "", 1, {}, unused("C.DAT") + unknown("--dry-run")},
        {{"-x", "-y"}, "", 1, {}, unknown("-x")},
        {{"-h", "-x"}, merge_usage, 1, {}},
        // The known letters, in capitals or after '/', as before.
        {{"-OOUT.DAT", "A.DAT", "B.DAT"}, settings("A.DAT", "B.DAT", "OUT.DAT") + passes("", "two\n"), 0,
         {{"OUT.DAT", "\n@aone\n\n2\n\n@btwo\n\n1\n"}}},
        {{"/OOUT.DAT", "-FA.DAT", "B.DAT"}, settings("A.DAT", "B.DAT", "OUT.DAT") + passes("", "two\n"), 0,
         {{"OUT.DAT", "\n@aone\n\n2\n\n@btwo\n\n1\n"}}},
        {{"-S", "-fA.DAT"}, settings("A.DAT", "", "A.DAT", true) + passes("one\n", ""), 0,
         {{"A.DAT", "\n@aone\n\n2\n"}}},
        {{"/s", "/S", "-fA.DAT"}, settings("A.DAT", "", "A.DAT", true) + passes("one\n", ""), 0,
         {{"A.DAT", "\n@aone\n\n2\n"}}},
        {{"-D", "/oOUT.DAT", "A.DAT", "B.DAT"}, settings("A.DAT", "B.DAT", "OUT.DAT", true, true) +
         passes("one\n", "two\n"), 0, {{"OUT.DAT", "\n@aone\n\n2\n\n@btwo\n\n1\n"}}},
        {{"-H"}, merge_usage, 1, {}},
        {{"-help"}, merge_usage, 1, {}},
        {{"/?x"}, merge_usage, 1, {}},
    };
    for (const auto& c : in_order) run_in_fresh_bench(c);
}

// --help and --version come before the banner and everything else: nothing is
// opened, merged or written, whatever else the command line says.
TEST(CommandLine, HelpAndVersion) {
    struct Case { std::vector<std::string> args; std::string out; };
    const Case cases[] = {
        {{"--help"}, merge_usage},
        {{"--version"}, "kvmerge " KVMERGE_VERSION "\n"},
        {{"A.DAT", "B.DAT", "--help"}, merge_usage},
        {{"-s", "--version", "--help"}, "kvmerge " KVMERGE_VERSION "\n"},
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
        EXPECT_EQ(o.run.err, "データファイルが開けません:" + c.path + "（ファイルがありません）\n" +
                                 merge_usage_naming(c.path));
        EXPECT_EQ(o.run.status, 1);
        EXPECT_FALSE(std::filesystem::exists(c.path));
        // A copy beside the program wins.
        bench.put("KALVIO.DAT", dos(a_dat));
        o = bench.run({"-s"}, c.env);
        EXPECT_EQ(o.run.out, merge_head + settings("./KALVIO.DAT", "", "./KALVIO.DAT", true) + passes("one\n", ""));
        EXPECT_EQ(o.run.status, 0);
    }
}

// The first merge into the default data file in the user's data folder makes it,
// and the folders it lies in (mode 0700), saying so once; a data file that is named,
// one that is only read or sorted, or a run that fails before it writes leaves
// nothing made.
TEST(CommandLine, TheFirstMergeMakesTheDefaultDataFile) {
    ScratchDir home;
    const std::string dir = home.file(".local/share/kalvio"), path = dir + "/KALVIO.DAT";
    const std::vector<std::string> env = {"HOME=" + home.path()};
    const std::string made = "データファイルがまだないので作ります:" + path + "\n";
    MergeBench bench;
    bench.put("ADD.DAT", "@Aしごと\n1/3,新しい予定\n");
    // Runs that make nothing.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"NOPE.DAT"}, {"-oOUT.DAT", "ADD.DAT"},
                                                 {"-s"}, {"-d", "-oOUT.DAT", "ADD.DAT"}, {"NEW.DAT", "ADD.DAT"}}) {
        SCOPED_TRACE(args[0]);
        const MergeOutcome o = bench.run(args, env);
        EXPECT_EQ(o.run.status, 1);
        EXPECT_EQ(o.run.err.find(made), std::string::npos) << o.run.err;
        EXPECT_FALSE(std::filesystem::exists(home.file(".local"))) << o.run.err;
        EXPECT_FALSE(std::filesystem::exists(bench.file("NEW.DAT")));
    }
    // A file of NUL bytes fails after the data file is made: it goes again.
    bench.put("BIN.DAT", std::string("1/3,x\0\n", 8));
    MergeOutcome o = bench.run({"BIN.DAT"}, env);
    EXPECT_EQ(o.run.status, 1);
    EXPECT_EQ(o.run.err.substr(0, made.size()), made);
    EXPECT_FALSE(std::filesystem::exists(home.file(".local"))) << o.run.err;

    o = bench.run({"ADD.DAT"}, env);
    EXPECT_EQ(o.run.status, 0) << o.run.err;
    EXPECT_EQ(o.run.err, made);
    EXPECT_EQ(o.run.out, merge_head + settings(path, "ADD.DAT", path) + passes("", "しごと\n"));
    std::ifstream merged(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(merged), {}), dos("\n@Aしごと\n\n1/3,新しい予定\n"));
    for (const std::string& folder : {home.file(".local"), home.file(".local/share"), dir}) {
        struct stat st;
        ASSERT_EQ(stat(folder.c_str(), &st), 0) << folder;
        EXPECT_EQ(st.st_mode & 07777, 0700u) << folder;
    }
    // Once: the next merge finds it.
    bench.put("ADD.DAT", "@Aしごと\n1/4,つぎの予定\n");
    o = bench.run({"ADD.DAT"}, env);
    EXPECT_EQ(o.run.status, 0);
    EXPECT_EQ(o.run.err, "");
    // A folder that is there keeps its mode.
    std::filesystem::remove_all(dir);
    chmod(home.file(".local/share").c_str(), 0755);
    o = bench.run({"ADD.DAT"}, env);
    EXPECT_EQ(o.run.err, made);
    struct stat st;
    ASSERT_EQ(stat(home.file(".local/share").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0755u);
    ASSERT_EQ(stat(dir.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
}

// A file of both encodings is refused with a hint: iconv, for the lines of the fewer
// kind into the kind of most lines (the first line's kind when they are as many).
TEST(CommandLine, MixedFileGetsAnIconvHint) {
    const std::string sjis_line = to_cp932(utf8(u8"1/5,シフトJIS の予定")), utf8_line = utf8(u8"1/6,UTF-8 の予定");
    struct Case { std::string text; std::string hint; };
    const Case cases[] = {
        {"@A\n" + sjis_line + "\n" + sjis_line + "\n" + utf8_line + "\n",
         "UTF-8 の行（1 行）を iconv -f UTF-8 -t CP932 で変換すると シフトJIS にそろいます\n"},
        {utf8_line + "\n" + sjis_line + "\n" + utf8_line + "\n",
         "シフトJIS の行（1 行）を iconv -f CP932 -t UTF-8 で変換すると UTF-8 にそろいます\n"},
        {sjis_line + "\n" + utf8_line + "\n" + utf8_line + "\n" + utf8_line + "\n",
         "シフトJIS の行（1 行）を iconv -f CP932 -t UTF-8 で変換すると UTF-8 にそろいます\n"},
        {utf8_line + "\n" + sjis_line + "\n",
         "シフトJIS の行（1 行）を iconv -f CP932 -t UTF-8 で変換すると UTF-8 にそろいます\n"},
    };
    for (const auto& c : cases) {
        MergeBench bench;
        bench.put("KALVIO.DAT", c.text);
        bench.put("ADD.DAT", "@A\n1/1,x\n");
        const MergeOutcome o = bench.run({"KALVIO.DAT", "ADD.DAT"});
        EXPECT_EQ(o.run.status, 1);
        const std::size_t at = o.run.err.find("\n");
        EXPECT_EQ(o.run.err.substr(0, o.run.err.find("（")), "文字コードが混在しています:KALVIO.DAT");
        EXPECT_EQ(o.run.err.substr(at + 1), c.hint);
        EXPECT_EQ(bench.get("KALVIO.DAT"), c.text);
    }
}

// The usage screen names the default data file, the one used when none is named,
// whatever the command line names: beside the program or in the user's folder.
TEST(CommandLine, UsageNamesTheDefaultDataFile) {
    struct Case {
        std::vector<std::string> env;
        bool copy_beside;
        std::string path;
    };
    const Case cases[] = {
        {{}, false, "./KALVIO.DAT"},
        {{"HOME=/home/taro"}, true, "./KALVIO.DAT"},
        {{"HOME=/home/taro"}, false, "/home/taro/.local/share/kalvio/KALVIO.DAT"},
        {{"HOME=/home/taro", "XDG_DATA_HOME=/srv/data"}, false, "/srv/data/kalvio/KALVIO.DAT"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        MergeBench bench;
        bench.put("A.DAT", dos(a_dat));
        if (c.copy_beside) bench.put("KALVIO.DAT", dos(k_dat));
        const std::string usage = merge_usage_naming(c.path);
        MergeOutcome o = bench.run({"-fA.DAT", "-h"}, c.env);
        EXPECT_EQ(o.run.out, merge_head + usage);
        EXPECT_EQ(o.run.status, 1);
        o = bench.run({"--help"}, c.env);
        EXPECT_EQ(o.run.out, usage);
        EXPECT_EQ(o.run.status, 0);
        // After a failure, on standard error.
        o = bench.run({"A.DAT", "MISSING.DAT"}, c.env);
        EXPECT_EQ(o.run.err, "追加ファイルが開けません:MISSING.DAT（ファイルがありません）\n" + usage);
        EXPECT_EQ(o.run.status, 1);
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
    bench.put("A.DAT", dos("@aあ\n2\n-3\n"));
    const MergeOutcome o = bench.run({"-s", "-fA.DAT", "-o"}, {"LC_ALL=C.UTF-8"});
    EXPECT_EQ(o.run.status, 0);
    EXPECT_TRUE(o.run.out.starts_with(utf8(u8"ぽこのカルビオ データ追加ユーティリティ Version " KVMERGE_VERSION "\n")));
    EXPECT_NE(o.run.out.find(utf8(u8"既存ラベルのデータを検索します\nあ\n")), std::string::npos);
    EXPECT_EQ(o.run.err, utf8(u8"-o にファイル名が続いていません（-o出力ファイル のように続けて書きます）\n"
                              u8"削除する予定が見つかりません:-3\n"));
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

// A path from the root that names nothing is a file that can't be opened, never an
// option: it holds a further '/'. Options written with '/' stay options.
TEST(CommandLine, MistypedAbsolutePathsCantBeOpened) {
    MergeBench bench;
    const FileMap before = {{"A.DAT", dos(a_dat)}, {"B.DAT", dos(b_dat)}, {"KALVIO.DAT", dos(k_dat)}};
    for (const auto& [name, bytes] : before) bench.put(name, bytes);
    const std::string base = std::filesystem::path(bench.work()).parent_path().filename().string();
    const std::string missing_file = bench.file("no-such.dat");
    const std::string missing_folder = bench.file("no-such-folder/B.DAT");
    const std::string in_tmp = "/tmp/" + base + "-gone/add.dat";
    const std::string in_home = "/home/" + base + "-nobody/KALVIO.DAT";
    struct Case {
        std::vector<std::string> args;
        std::string out, err;
    };
    const Case cases[] = {
        {{"A.DAT", missing_file}, settings("A.DAT", missing_file, "A.DAT"), cannot_open("追加", missing_file)},
        {{missing_folder, "B.DAT"}, settings(missing_folder, "B.DAT", missing_folder),
         cannot_open("データ", missing_folder)},
        {{"/dev/no-such-file", "B.DAT"}, settings("/dev/no-such-file", "B.DAT", "/dev/no-such-file"),
         cannot_open("データ", "/dev/no-such-file")},
        // Once taken as an option, the data file named before it became the addition
        // file of the default one.
        {{"A.DAT", in_tmp}, settings("A.DAT", in_tmp, "A.DAT"), cannot_open("追加", in_tmp)},
        {{"-s", in_home}, settings("./KALVIO.DAT", in_home, "./KALVIO.DAT", true), cannot_open("追加", in_home)},
        {{"A.DAT", "/d12/24"}, settings("A.DAT", "/d12/24", "A.DAT"), cannot_open("追加", "/d12/24")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.back());
        for (const auto& a : c.args) ASSERT_FALSE(a.starts_with('/') && std::filesystem::exists(a));
        const MergeOutcome o = bench.run(c.args);
        EXPECT_EQ(o.run.out, merge_head + c.out);
        EXPECT_EQ(o.run.err, c.err);
        EXPECT_EQ(o.run.status, 1);
        EXPECT_EQ(o.files, before);
        EXPECT_TRUE(o.temp_left.empty());
        for (const auto& a : c.args) EXPECT_FALSE(a.starts_with('/') && std::filesystem::exists(a));
    }
}

TEST(CommandLine, OptionsWithSlashAndExistingPaths) {
    MergeBench bench;
    const std::string a = bench.file("A.DAT"), b = bench.file("B.DAT");
    const CommandCase cases[] = {
        // Files named from the root: an existing path beginning with '/' is no option.
        {{a, b}, settings(a, b, a) + passes("", "two\n"), 0, {{"A.DAT", "\n@aone\n\n2\n\n@btwo\n\n1\n"}}},
        {{"/?"}, merge_usage, 1, {}},
        {{"/m30", "A.DAT", "B.DAT"}, "", 1, {}, unknown("/m30")},
        {{"/oOUT.DAT", "A.DAT", "B.DAT"}, settings("A.DAT", "B.DAT", "OUT.DAT") + passes("", "two\n"), 0,
         {{"OUT.DAT", "\n@aone\n\n2\n\n@btwo\n\n1\n"}}},
        {{"/S", "A.DAT"}, settings("./KALVIO.DAT", "A.DAT", "./KALVIO.DAT", true) + passes("four\n", "one\n"), 0,
         {{"KALVIO.DAT", "\n@kfour\n\n4\n\n@aone\n\n2\n"}}},
        {{a, "/dev/null"}, settings(a, "/dev/null", a) + passes("", ""), 0, {{"A.DAT", "\n@aone\n\n2\n"}}},
        {{a, "/tmp"}, settings(a, "/tmp", a), 1, {}, cannot_open("追加", "/tmp", "（フォルダです）")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0]);
        const FileMap before = {{"A.DAT", dos(a_dat)}, {"B.DAT", dos(b_dat)}, {"KALVIO.DAT", dos(k_dat)}};
        for (const auto& [name, bytes] : before) bench.put(name, bytes);
        for (const auto& [name, bytes] : bench.files()) {
            if (!before.count(name)) std::filesystem::remove(bench.file(name));
        }
        expect_outcome(bench.run(c.args), before, c);
    }
}

std::string read_whole(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// A data or addition file holding a NUL byte is no schedule: refused before
// anything is made or written, whatever the mode.
TEST(CommandLine, FilesThatAreNoTextAreRefused) {
    const std::string not_text = "テキストファイルではありません:";
    const std::string nul_last = dos("@aone\n2\n") + std::string("3/3,x\0y\r\n", 10);
    const FileMap before = {{"A.DAT", dos(a_dat)}, {"D.DAT", dos(b_dat)}, {"N.DAT", nul_last},
                            {"M.DAT", nul_last}, {"KALVIO.DAT", dos(k_dat)}};
    struct Case {
        std::vector<std::string> args;
        std::string settings;
        std::string err;
    };
    const Case cases[] = {
        {{"D.DAT", "/bin/ls"}, settings("D.DAT", "/bin/ls", "D.DAT"), not_text + "/bin/ls\n"},
        {{"-oOUT.DAT", "/bin/ls", "A.DAT"}, settings("/bin/ls", "A.DAT", "OUT.DAT"), not_text + "/bin/ls\n"},
        {{"N.DAT", "A.DAT"}, settings("N.DAT", "A.DAT", "N.DAT"), not_text + "N.DAT\n"},
        {{"D.DAT", "N.DAT"}, settings("D.DAT", "N.DAT", "D.DAT"), not_text + "N.DAT\n"},
        {{"-s", "-fN.DAT"}, settings("N.DAT", "", "N.DAT", true), not_text + "N.DAT\n"},
        {{"-d", "-oOUT.DAT", "D.DAT", "N.DAT"}, settings("D.DAT", "N.DAT", "OUT.DAT", true, true),
         not_text + "N.DAT\n"},
        {{"M.DAT", "N.DAT"}, settings("M.DAT", "N.DAT", "M.DAT"), not_text + "M.DAT\n" + not_text + "N.DAT\n"},
    };
    const std::string ls_before = read_whole("/bin/ls");
    ASSERT_NE(ls_before.find('\0'), std::string::npos);
    for (const auto& c : cases) {
        std::string shown;
        for (const auto& a : c.args) shown += "[" + a + "] ";
        SCOPED_TRACE(shown);
        MergeBench bench;
        for (const auto& [name, bytes] : before) bench.put(name, bytes);
        const MergeOutcome o = bench.run(c.args);
        EXPECT_EQ(o.run.out, merge_head + c.settings);
        EXPECT_EQ(o.run.err, c.err + merge_usage);
        EXPECT_EQ(o.run.status, 1);
        EXPECT_EQ(o.files, before);
        EXPECT_TRUE(o.temp_left.empty());
    }
    EXPECT_TRUE(read_whole("/bin/ls") == ls_before);
}

// The file ends at a 1Ah byte: a NUL after it is no NUL of the text, but text
// that the early end would drop.
TEST(CommandLine, NulAfterTheEndMarkIsAnEarlyEnd) {
    MergeBench bench;
    bench.put("D.DAT", dos(a_dat));
    bench.put("A.DAT", dos("@aone\n1\n") + std::string("\x1a\0junk", 6));
    const MergeOutcome o = bench.run({"D.DAT", "A.DAT"});
    EXPECT_EQ(o.run.out, merge_head + settings("D.DAT", "A.DAT", "D.DAT"));
    EXPECT_EQ(o.run.err, "テキストの途中に 1Ah があります:A.DAT（3 行目）\n");
    EXPECT_EQ(o.run.status, 1);
    EXPECT_EQ(bench.get("D.DAT"), dos(a_dat));
    EXPECT_TRUE(o.temp_left.empty());
}

}  // namespace
