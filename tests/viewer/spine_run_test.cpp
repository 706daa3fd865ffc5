// Whole runs of the built kalvio: the title line, the usage screen, the open
// failure, the default data path and the output in a UTF-8 locale.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iconv.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "common/version.h"
#include "util/run_program.h"
#include "util/text.h"

using namespace kalvio::testing;

namespace {

const std::string frame = "\x1b[33m";
const std::string text_color = "\x1b[39m";
const std::string reset = "\x1b[m";
const std::string banner = "ぽこのカルビオ Kalvio Version " KALVIO_VERSION;
const std::string owner_dropped = "のカルビオ Kalvio Version " KALVIO_VERSION;  // "ぽこ" gives way to a user name
const std::string missing = "（ファイルがありません）";

// The open failure as standard error shows it.
std::string open_failure(const std::string& path, const std::string& reason = missing) {
    // The path appears just as it was given, with nothing added or resolved, so a test passes the
    // very string it expects the program to open.
    return path + " が開けないよぉ。" + reason + "\n";
}

// The open failure of a default data file that is not there yet, with the hint that
// follows it: the sample as this build installs it, and the copy command.
std::string first_run_failure(const std::string& path, const std::string& sample = KALVIO_INSTALLED_SAMPLE) {
    return open_failure(path) + "はじめてなら、サンプルの予定をコピーしてみてね:\n  install -D -m644 " + sample + " " +
           path + "\n";
}

// `equals` is given by each case rather than worked out here, so a wrong length in the program
// can't be hidden by the same sum in the test. The target is 79 bytes without the colours: 5 for
// "==== ", the title, 1 space, then the rule. The 34-byte banner leaves 79 - 5 - 34 - 1 = 39.
std::string title_line(const std::string& title, std::size_t equals) {
    return frame + "==== " + text_color + title + frame + " " + std::string(equals, '=') + reset + "\n";
}

// The usage screen, line by line as the user sees it; line 1 in colour.
std::string usage_screen(const std::string& page_size, const std::string& path, bool colors = true) {
    // Only the page size, the path and the colours vary; -t133, -a1 and -b5 stand fixed in the
    // last line of text. The empty entry at the end becomes a blank line, since a newline is added
    // after each entry.
    const std::vector<std::string> lines = {
        (colors ? text_color : "") + banner + (colors ? reset : ""),
        "Linux 版: Kalvio プロジェクト",
        "最近の予定を表示します。",
        "    使い方: Kalvio [オプション] [予定データファイル]",
        "オプション:  -? -h  使い方を表示",
        "             -m[行数]  more行数   0:OFF  1～:その行数でキー入力待ち",
        "             -ml       moreをラベルごとにしない",
        "             -d<MM>/<DD>  月日仮設定",
        "             -t<昨日><今日><明日> 0:表示しない",
        "                                  1:その日の予定のみ表示",
        "                                  2:その日（曜日）の番組のみ表示",
        "                                  3:すべての予定を表示",
        "             -a<日数>  明日以降何日後まで表示するか",
        "             -b<分>    番組何分前に「もうすぐ」を表示するか",
        "             -o  放送時間が過ぎた番組も表示する",
        "             -c  ESCカラーを使用しない",
        "             -u  PC98以外用カラー設定",
        "             -l  ラベル表示をしない",
        "             -n<LABEL>[<LABEL>...]  そのラベルのついた項目は表示しない",
        "             -e  環境変数を参照しない",
        "デフォルト: Kalvio -t133 -m" + page_size + " -a1 -b5 " + path,
        "",
    };
    std::string screen;
    for (const auto& line : lines) screen += line + "\n";
    return screen;
}

// One run, filled by position in the tests: arguments, extra environment, working directory,
// locale. The order of the fields therefore matters, and a case may leave off the locale to get
// "C".
struct Kalvio {
    std::vector<std::string> args;
    std::vector<std::string> env;
    std::string cwd;
    std::string locale = "C";
};

// Standard output is a pipe: the colours are forced on, as a terminal would get them.
RunResult run(const Kalvio& k) {
    RunRequest request;
    request.program = kalvio_binary();
    request.args = k.args;
    // A small, known environment: USER, HOME and XDG_DATA_HOME are absent unless a case adds them,
    // so by default the title is the plain banner and the default data path is the one beside the
    // program. The case's own entries follow these.
    request.env = {"LC_ALL=" + k.locale, "TZ=JST-9", "PATH=/usr/bin:/bin", "CLICOLOR_FORCE=1"};
    request.env.insert(request.env.end(), k.env.begin(), k.env.end());
    request.cwd = k.cwd;
    return run_program(request);
}

// parent_path() drops the last slash, so it is put back for joining a file name.
std::string program_dir() {
    return std::filesystem::path(kalvio_binary()).parent_path().string() + "/";
}

}  // namespace

// Each title is checked together with the failure that follows it: the title goes to standard
// output, the message to standard error, and the status is 1. KVUSER wins over USER and is taken
// whole, while USER is cut to two characters, so TARO gives TA. -e leaves both out.
TEST(TitleLine, ExactBytesBeforeTheOpenFailure) {
    struct Case { std::vector<std::string> args; std::vector<std::string> env; std::string title_line; };
    const std::string long_name(200, 'n');
    // Far wider than the line: the rule must stop at no '=' instead of going below zero. The 42
    // and 43 byte names mark the edge: 5 + 42 + 30 + 1 = 78 leaves room for one '=', and one more
    // byte leaves none.
    const Case cases[] = {
        {{"none.dat"}, {}, title_line(banner, 39)},
        {{"none.dat"}, {"USER=TARO"}, title_line("TA" + owner_dropped, 41)},
        {{"none.dat"}, {"KVUSER=TARO", "USER=HANAKO"}, title_line("TARO" + owner_dropped, 39)},
        {{"none.dat"}, {"USER=\x1b[31mTARO"}, title_line("\x1b[31mTA" + owner_dropped, 36)},
        {{"none.dat"}, {"USER=\x1b[1m\x1b[31mTARO"}, title_line("\x1b[1m\x1b[31mTA" + owner_dropped, 32)},
        {{"none.dat"}, {"USER="}, title_line(owner_dropped, 43)},
        {{"none.dat"}, {"KVUSER=" + std::string(42, 'k')}, title_line(std::string(42, 'k') + owner_dropped, 1)},
        {{"none.dat"}, {"KVUSER=" + std::string(43, 'k')}, title_line(std::string(43, 'k') + owner_dropped, 0)},
        {{"none.dat"}, {"KVUSER=" + long_name}, title_line(long_name + owner_dropped, 0)},
        {{"-e", "none.dat"}, {"KVUSER=TARO"}, title_line(banner, 39)},
        {{"-c", "none.dat"}, {}, "==== " + banner + " " + std::string(39, '=') + "\n"},
        {{"-u", "-c", "none.dat"}, {"USER=TARO"}, "==== TA" + owner_dropped + " " + std::string(41, '=') + "\n"},
    };
    // The folder stays empty, so none.dat can't be opened in any of the cases. Escape sequences in
    // USER pass through without using up its two characters, yet their bytes shorten the rule:
    // "\x1b[31mTA" is 7 bytes, so 79 - 5 - 37 - 1 = 36.
    ScratchDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title_line);
        RunResult r = run({c.args, c.env, dir.path()});
        EXPECT_EQ(r.out, c.title_line);
        EXPECT_EQ(r.err, open_failure("none.dat"));
        EXPECT_EQ(r.status, 1);
    }
}

TEST(TitleLine, FirstLineOfAListing) {
    ScratchDir dir;
    // An empty schedule is a valid one: the run ends with status 0, not with the open failure.
    dir.write("KALVIO.DAT", "");
    RunResult r = run({{"-t000", "KALVIO.DAT"}, {}, dir.path()});
    // Only as many bytes as the title line has are compared. The run uses the real date, so the
    // rest of the listing is left out of the check.
    EXPECT_EQ(r.out.substr(0, title_line(banner, 39).size()), title_line(banner, 39));
    EXPECT_EQ(r.status, 0);
}

TEST(OpenFailure, MissingOrDirectoryOrUnreadable) {
    ScratchDir dir;
    std::filesystem::create_directory(dir.file("folder"));
    dir.write("locked.dat", "12/20,x\n");
    dir.write("plain.dat", "12/20,x\n");
    chmod(dir.file("locked.dat").c_str(), 0);
    chmod(dir.path().c_str(), 0755);
    std::filesystem::create_symlink("loop", dir.file("loop"));
    const std::string title = "==== " + banner + " " + std::string(39, '=') + "\n";
    struct Case { std::string path, reason; };
    const Case cases[] = {
        {"missing.dat", missing},
        {"no/such.dat", missing},
        {"folder", "（フォルダです）"},
        {"folder/", "（フォルダです）"},
        {"plain.dat/x.dat", "（パスの途中がフォルダではありません）"},
        {"loop", "（リンクが循環しています）"},
        {std::string(300, 'n'), "（名前が長すぎます）"},
        {"locked.dat", "（許可がありません）"},
    };
    for (const auto& [path, reason] : cases) {
        SCOPED_TRACE(path);
        RunRequest request;
        request.program = kalvio_binary();
        request.args = {"-c", path};
        request.env = {"LC_ALL=C", "TZ=JST-9"};
        request.cwd = dir.path();
        if (path == "locked.dat" && geteuid() == 0) {
            // root reads every file: run as nobody to meet one that can't be read.
            request.args.insert(request.args.begin(),
                                {"--reuid=65534", "--regid=65534", "--clear-groups", kalvio_binary()});
            request.program = "/usr/bin/setpriv";
            // The fake clock's shared memory, made by setpriv as root, is closed to
            // kalvio once it runs as nobody; the run fails before any day is listed.
            request.real_clock = true;
        }
        RunResult r = run_program(request);
        EXPECT_EQ(r.out, title);
        EXPECT_EQ(r.err, open_failure(path, reason));
        EXPECT_EQ(r.status, 1);
    }
}

// Asked for with -h or -? the usage screen is the output; shown because no
// argument was taken, it is an error and goes to standard error.
TEST(UsageScreen, ExactBytes) {
    // `asked` picks the stream: the screen must be on one of the two and the other must be empty.
    // The status is 1 either way.
    struct Case { std::vector<std::string> args; std::string screen; bool asked; };
    // Holds because run() sets neither HOME nor XDG_DATA_HOME; with one of them the screen could
    // name the user's data folder instead.
    const std::string default_path = program_dir() + "KALVIO.DAT";
    // Arguments count in order up to the request for help: "-m10 my.dat -h" shows 10 and my.dat,
    // but in "-c -? -m10" the page size stays 23 while -c has already removed the colours. '/'
    // begins an option just as '-' does, and letter case matters: -H is not -h. The minus in
    // -m-32768 is dropped, giving 32768.
    const Case cases[] = {
        {{"-m10", "my.dat", "-h"}, usage_screen("10", "my.dat"), true},
        {{"-h"}, usage_screen("23", default_path), true},
        {{"/?"}, usage_screen("23", default_path), true},
        {{"-c", "-?", "-m10"}, usage_screen("23", default_path, false), true},
        {{"-x"}, usage_screen("23", default_path), false},
        {{"-H"}, usage_screen("23", default_path), false},
        {{"-"}, usage_screen("23", default_path), false},
        {{"-d12"}, usage_screen("23", default_path), false},
        {{"-m5", "/h"}, usage_screen("5", default_path), true},
        {{"-m-32768", "-h"}, usage_screen("32768", default_path), true},
        {{"-x", "-t"}, usage_screen("23", default_path), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.back());
        RunResult r = run({c.args, {}, ""});
        EXPECT_EQ(r.out, c.asked ? c.screen : "");
        EXPECT_EQ(r.err, c.asked ? "" : c.screen);
        EXPECT_EQ(r.status, 1);
    }
}

// --help and --version are looked for before anything else: the other arguments
// are not read (the usage screen shows the defaults) and no file is opened.
TEST(LongOptions, HelpAndVersionBeforeAnythingElse) {
    struct Case { std::vector<std::string> args; std::string out; };
    const std::string default_path = program_dir() + "KALVIO.DAT";
    const std::string version = "kalvio " KALVIO_VERSION "\n";
    const Case cases[] = {
        {{"--help"}, usage_screen("23", default_path)},
        {{"--version"}, version},
        {{"-m10", "none.dat", "--help"}, usage_screen("23", default_path)},
        {{"-h", "none.dat", "--version"}, version},
        {{"-x", "--version", "--help"}, version},
        {{"none.dat", "--help", "--version"}, usage_screen("23", default_path)},
    };
    ScratchDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.back());
        RunResult r = run({c.args, {}, dir.path()});
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.status, 0);
    }
    // Only the whole words count.
    RunResult r = run({{"--helpme"}, {}, dir.path()});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out.find("kalvio " KALVIO_VERSION), std::string::npos);
}

TEST(DefaultDataPath, FromTheProgramsOwnPath) {
    char real[PATH_MAX];
    // Resolved here as well, since the path expected for a bare name is the real one, with links
    // followed. realpath() needs a buffer of PATH_MAX bytes, and without its result the table
    // below would be meaningless.
    ASSERT_NE(realpath(kalvio_binary().c_str(), real), nullptr);
    const std::string real_dir = std::filesystem::path(real).parent_path().string() + "/";
    struct Case { std::string argv0; std::string path; };
    // The folder is whatever stands before the last slash of argv[0], kept as written even if,
    // like some/dir, it need not exist. A bare name has no folder, so the real path of the program
    // serves; an empty argv[0] leaves just the file name.
    const Case cases[] = {
        {"", "KALVIO.DAT"},
        {"kalvio", real_dir + "KALVIO.DAT"},  // found through PATH: the system knows where
        {"some/dir/kalvio", "some/dir/KALVIO.DAT"},
        {"./kalvio", "./KALVIO.DAT"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.argv0);
        RunRequest request;
        request.program = kalvio_binary();
        request.argv0 = c.argv0;
        request.args = {"-h"};
        // The expected screen is the coloured one, so the colours must be forced here too, as this
        // request doesn't go through run().
        request.env = {"LC_ALL=C", "CLICOLOR_FORCE=1"};
        RunResult r = run_program(request);
        EXPECT_EQ(r.out, usage_screen("23", c.path));
    }
}

TEST(DefaultDataPath, TheFileBesideTheProgramIsRead) {
    ScratchDir dir;
    dir.write("KALVIO.DAT", "");
    std::filesystem::create_symlink(kalvio_binary(), dir.file("kalvio"));
    RunRequest request;
    request.program = dir.file("kalvio");
    request.args = {"-c", "-t000"};
    request.env = {"LC_ALL=C", "TZ=JST-9"};
    RunResult r = run_program(request);
    EXPECT_EQ(r.status, 0) << r.out;
    std::filesystem::remove(dir.file("KALVIO.DAT"));
    r = run_program(request);
    EXPECT_EQ(r.out, "==== " + banner + " " + std::string(39, '=') + "\n");
    EXPECT_EQ(r.err, first_run_failure(dir.file("KALVIO.DAT")));
    EXPECT_EQ(r.status, 1);
}

// With no copy beside the program, the schedule is the user's: in XDG_DATA_HOME when
// that is absolute, else under HOME; the usage screen names it, and -e changes nothing.
TEST(DefaultDataPath, TheUsersDataFolder) {
    ScratchDir dir;
    std::filesystem::create_directories(dir.file("bin"));
    std::filesystem::create_symlink(kalvio_binary(), dir.file("bin/kalvio"));
    const std::string home = dir.file("home"), xdg = dir.file("xdg");
    const std::string in_home = home + "/.local/share/kalvio/KALVIO.DAT", in_xdg = xdg + "/kalvio/KALVIO.DAT";
    struct Case { std::vector<std::string> env; std::string path; };
    const Case cases[] = {
        {{"HOME=" + home}, in_home},
        {{"HOME=" + home, "XDG_DATA_HOME=" + xdg}, in_xdg},
        {{"HOME=" + home, "XDG_DATA_HOME=xdg"}, in_home},
        {{"HOME=" + home, "XDG_DATA_HOME="}, in_home},
        {{"HOME=", "XDG_DATA_HOME=xdg"}, dir.file("bin/KALVIO.DAT")},
        {{}, dir.file("bin/KALVIO.DAT")},
    };
    const std::string listed = "12/20,予定です\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        for (const std::vector<std::string>& first : {std::vector<std::string>{}, {"-e"}}) {
            RunRequest request;
            request.program = dir.file("bin/kalvio");
            request.env = {"LC_ALL=C", "TZ=JST-9"};
            request.env.insert(request.env.end(), c.env.begin(), c.env.end());
            request.faketime = "2026-12-20 12:00:00";
            request.args = first;
            request.args.insert(request.args.end(), {"-c", "-m", "-t010"});
            RunResult r = run_program(request);
            EXPECT_EQ(r.err, first_run_failure(c.path));
            EXPECT_EQ(r.status, 1);

            request.args = first;
            request.args.push_back("-h");
            r = run_program(request);
            EXPECT_NE(r.out.find(" -a1 -b5 " + c.path + "\n"), std::string::npos) << r.out;

            std::filesystem::create_directories(std::filesystem::path(c.path).parent_path());
            { std::ofstream(c.path) << "@A\n" << listed; }
            request.args = first;
            request.args.insert(request.args.end(), {"-c", "-m", "-t010"});
            r = run_program(request);
            EXPECT_EQ(r.status, 0) << r.out << r.err;
            EXPECT_NE(r.out.find("予定です"), std::string::npos) << r.out;
            std::filesystem::remove(c.path);
        }
    }
    // A copy beside the program still wins over the user's.
    std::filesystem::create_directories(std::filesystem::path(in_home).parent_path());
    { std::ofstream(in_home) << "12/20,ホームの予定\n"; }
    { std::ofstream(dir.file("bin/KALVIO.DAT")) << "12/20,そばの予定\n"; }
    RunRequest request;
    request.program = dir.file("bin/kalvio");
    request.env = {"LC_ALL=C", "TZ=JST-9", "HOME=" + home};
    request.faketime = "2026-12-20 12:00:00";
    request.args = {"-c", "-m", "-t010"};
    const RunResult r = run_program(request);
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("そばの予定"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("ホームの予定"), std::string::npos) << r.out;
}

// The first run: a default data file that is not there yet gets the hint, naming the
// sample in the doc folder of the prefix the program is installed in, and the copy
// command, which does what it says; a named file, or one there that can't be read, gets
// the failure alone.
TEST(DefaultDataPath, TheFirstRunNamesTheSample) {
    ASSERT_FALSE(faketime_library().empty()) << "libfaketime is missing";
    ScratchDir dir;
    // An installed tree: the program in PREFIX/bin, the sample in PREFIX/share/doc/kalvio.
    const std::string prefix = dir.file("usr");
    std::filesystem::create_directories(prefix + "/bin");
    std::filesystem::create_directories(prefix + "/share/doc/kalvio");
    std::filesystem::copy_file(kalvio_binary(), prefix + "/bin/kalvio");
    const std::string sample = prefix + "/share/doc/kalvio/KALVIO.DAT";
    std::filesystem::copy_file(std::string(KALVIO_SOURCE) + "/examples/KALVIO.DAT", sample);
    const std::string home = dir.file("my home");  // a blank: the command quotes the path
    std::filesystem::create_directories(home);
    const std::string in_home = home + "/.local/share/kalvio/KALVIO.DAT";
    RunRequest request;
    request.program = prefix + "/bin/kalvio";
    request.env = {"LC_ALL=C", "TZ=JST-9", "HOME=" + home};
    request.faketime = "2026-12-20 12:00:00";
    request.args = {"-c", "-m"};
    RunResult r = run_program(request);
    EXPECT_EQ(r.status, 1);
    const std::string copy = "install -D -m644 " + sample + " '" + in_home + "'";
    EXPECT_EQ(r.err, open_failure(in_home) + "はじめてなら、サンプルの予定をコピーしてみてね:\n  " + copy + "\n");

    // The command as the hint shows it, run by a shell.
    ASSERT_EQ(std::system(("cd / && " + copy).c_str()), 0) << copy;
    r = run_program(request);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_NE(r.out.find("くらし"), std::string::npos) << r.out;
    struct stat st;
    ASSERT_EQ(stat(in_home.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);

    // Named, or there but unreadable: no hint.
    request.args = {"-c", "-m", home + "/none.dat"};
    r = run_program(request);
    EXPECT_EQ(r.err, open_failure(home + "/none.dat"));
    std::filesystem::remove(in_home);
    std::filesystem::create_directory(in_home);
    request.args = {"-c", "-m"};
    r = run_program(request);
    EXPECT_EQ(r.err, open_failure(in_home, "（フォルダです）"));
}

namespace {

// Lets iconv judge: a wrong sequence, or one cut off at the end, makes it return -1. An empty
// string counts as valid.
bool valid_utf8(const std::string& s) {
    iconv_t cd = iconv_open("UTF-16LE", "UTF-8");
    // UTF-16 takes at most two bytes for each byte of UTF-8, so four times the size can't run out,
    // and a failure must come from the input.
    std::string out(s.size() * 4 + 16, '\0');
    char* in_p = const_cast<char*>(s.data());
    char* out_p = out.data();
    std::size_t in_left = s.size(), out_left = out.size();
    const bool ok = iconv(cd, &in_p, &in_left, &out_p, &out_left) != static_cast<std::size_t>(-1);
    iconv_close(cd);
    return ok && in_left == 0;
}

}  // namespace

TEST(Utf8Locale, TitleAndUsageAreTheCp932BytesConverted) {
    ScratchDir dir;
    const std::vector<std::vector<std::string>> runs = {{"none.dat"}, {"-m10", "my.dat", "-h"}, {"-c", "-h"}};
    for (const auto& args : runs) {
        SCOPED_TRACE(args[0]);
        RunResult in_c = run({args, {"USER=TARO"}, dir.path(), "C"});
        RunResult in_utf8 = run({args, {"USER=TARO"}, dir.path(), "C.UTF-8"});
        EXPECT_TRUE(valid_utf8(in_utf8.out));
        EXPECT_EQ(in_utf8.out, to_utf8(in_c.out));
        EXPECT_EQ(in_utf8.err, to_utf8(in_c.err));
        EXPECT_EQ(in_utf8.status, in_c.status);
    }
    RunResult r = run({{"none.dat"}, {}, dir.path(), "C.UTF-8"});
    EXPECT_NE(r.out.find(utf8(u8"ぽこのカルビオ Kalvio Version " KALVIO_VERSION)), std::string::npos);
    EXPECT_EQ(r.err, utf8(u8"none.dat が開けないよぉ。（ファイルがありません）\n"));
    r = run({{"-x"}, {}, dir.path(), "C.UTF-8"});
    EXPECT_TRUE(valid_utf8(r.err));
    EXPECT_NE(r.err.find(utf8(u8"    使い方: Kalvio [オプション] [予定データファイル]\n")), std::string::npos);
}

// A locale that is not installed can't be set; its name still says UTF-8, and the
// output follows the name. The first variable set and not empty decides.
TEST(Utf8Locale, ByTheNameOfALocaleThatIsNotInstalled) {
    struct Case { std::vector<std::string> env; bool utf8; };
    // The part after the dot decides, in any letter case, with or without the hyphen, and with an
    // @modifier ignored. It must match whole: UTF-8x doesn't count. LC_CTYPE goes before LANG,
    // even when only LANG names UTF-8.
    const Case cases[] = {
        {{"LANG=xx_XX.UTF-8"}, true},
        {{"LANG=xx_XX.utf8"}, true},
        {{"LC_CTYPE=xx_XX.Utf-8@modifier", "LANG=xx_XX"}, true},
        {{"LANG=xx_XX"}, false},
        {{"LANG=xx_XX.EUC-JP"}, false},
        {{"LC_CTYPE=xx_XX.ISO-8859-1", "LANG=xx_XX.UTF-8"}, false},
        {{"LANG=xx_XX.UTF-8x"}, false},
    };
    ScratchDir dir;
    // The CP932 screen from the C locale is the measure for every case: unchanged where the name
    // isn't UTF-8, converted where it is.
    const RunResult in_c = run({{"-x"}, {}, dir.path(), "C"});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.env.front());
        // LC_ALL set but empty counts as not set.
        const RunResult r = run({{"-x"}, c.env, dir.path(), ""});
        EXPECT_EQ(r.err, c.utf8 ? to_utf8(in_c.err) : in_c.err);
        EXPECT_EQ(r.status, 1);
    }
    // LC_ALL is judged by its name too when the locale is not installed.
    const RunResult all = run({{"none.dat"}, {}, dir.path(), "xx_XX.UTF-8"});
    EXPECT_EQ(all.err, utf8(u8"none.dat が開けないよぉ。（ファイルがありません）\n"));
}
