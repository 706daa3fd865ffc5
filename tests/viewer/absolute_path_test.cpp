// An argument beginning with '/' is a path when it names something that exists or
// holds a further '/'; otherwise, and for /d with a date, an option as before.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/version.h"
#include "util/run_program.h"

using namespace kalvio::testing;

namespace {

// One entry on every weekday, so any day lists it.
std::string every_day(const std::string& word) {
    std::string text;
    for (const char* day : {"日", "月", "火", "水", "木", "金", "土"}) text += std::string("*") + day + "/," + word + "\r\n";
    return text;
}

const std::string default_file = every_day("from-default");
const std::string other_file = every_day("from-other");
const std::string title = "==== ぽこのカルビオ Kalvio Version " KALVIO_VERSION " " + std::string(39, '=') + "\n";

// A folder holding the program (a link to the built one) and its default data file.
class ViewerBench {
public:
    ViewerBench() {
        std::filesystem::create_symlink(std::filesystem::absolute(kalvio_binary()), dir_.file("kalvio"));
        dir_.write("KALVIO.DAT", default_file);
        dir_.write("other.dat", other_file);
    }
    const ScratchDir& dir() const { return dir_; }
    RunResult run(const std::vector<std::string>& args) const {
        RunRequest request;
        request.program = dir_.file("kalvio");
        request.args = args;
        request.cwd = dir_.path();
        request.env = {"LC_ALL=C", "TZ=JST-9"};
        return run_program(request);
    }

private:
    ScratchDir dir_;
};

// The open failure on standard error, after the title line on standard output.
std::string cannot_open(const std::string& path, const std::string& reason) {
    return path + " が開けないよぉ。（" + reason + "）\n";
}

}  // namespace

TEST(AbsolutePath, MistypedPathsCantBeOpened) {
    const ViewerBench bench;
    const std::string scratch = bench.dir().path();
    const std::string base = std::filesystem::path(scratch).filename().string();
    const std::vector<std::string> mistyped = {
        bench.dir().file("no-such.dat"),               // missing file
        bench.dir().file("no-such-folder/KALVIO.DAT"), // missing folder
        "/dev/no-such-file",                           // was -d, a date a year back
        "/tmp/" + base + "-gone/no-such.dat",          // was -t
        "/home/" + base + "-nobody/KALVIO.DAT",        // was -h, the usage screen
        "/d12/24x",                                    // more than a date after /d
        "/d12/2/4",
    };
    for (const auto& path : mistyped) {
        SCOPED_TRACE(path);
        ASSERT_FALSE(std::filesystem::exists(path));
        const RunResult got = bench.run({"-c", "-m", path});
        EXPECT_EQ(got.out, title);
        EXPECT_EQ(got.err, cannot_open(path, "ファイルがありません"));
        EXPECT_EQ(got.status, 1);
        EXPECT_FALSE(std::filesystem::exists(path));
        EXPECT_EQ(bench.dir().read("KALVIO.DAT"), default_file);
    }
}

TEST(AbsolutePath, OptionsAndExistingPaths) {
    const ViewerBench bench;
    enum Shows { default_listing, other_listing, usage, usage_after_nothing_taken, open_failure };
    struct Case {
        std::vector<std::string> args;
        Shows shows;
        const char* date = "";  // a date the listing must show
    };
    const std::string other = bench.dir().file("other.dat");
    const Case cases[] = {
        {{"/m30"}, default_listing},
        {{"-c", "/oOUT.DAT"}, default_listing},
        {{"/?"}, usage},
        {{"/S"}, usage_after_nothing_taken},
        {{"/"}, usage_after_nothing_taken},
        {{"-c", "/d12/24"}, default_listing, "12月23日"},
        {{"-c", "/D12/24"}, default_listing, "12月23日"},
        {{"-c", "/d 1/+2"}, default_listing, " 1月 1日"},
        {{"-c", "-m", other}, other_listing},
        {{"-c", "-m", other, "/m30"}, other_listing},
        {{"-c", "-m", bench.dir().path()}, open_failure},
        {{"-c", "-m", "/dev"}, open_failure},
    };
    for (const auto& c : cases) {
        std::string shown;
        for (const auto& a : c.args) shown += "[" + a + "] ";
        SCOPED_TRACE(shown);
        const RunResult got = bench.run(c.args);
        switch (c.shows) {
        case default_listing:
        case other_listing: {
            EXPECT_EQ(got.status, 0);
            const bool from_default = got.out.find("from-default") != std::string::npos;
            const bool from_other = got.out.find("from-other") != std::string::npos;
            EXPECT_EQ(from_default, c.shows == default_listing) << got.out;
            EXPECT_EQ(from_other, c.shows == other_listing) << got.out;
            EXPECT_NE(got.out.find(c.date), std::string::npos) << got.out;
            break;
        }
        case usage:
        case usage_after_nothing_taken: {
            EXPECT_EQ(got.status, 1);
            const std::string& screen = c.shows == usage ? got.out : got.err;
            EXPECT_NE(screen.find("使い方: Kalvio"), std::string::npos) << got.out << got.err;
            break;
        }
        case open_failure:
            EXPECT_EQ(got.out, title);
            EXPECT_EQ(got.err, cannot_open(c.args.back(), "フォルダです"));
            EXPECT_EQ(got.status, 1);
            break;
        }
    }
}

// The file itself, named from the root, whatever else the folder holds.
TEST(AbsolutePath, NamesTheScheduleFile) {
    ScratchDir dir;
    dir.write("KALVIO.DAT", every_day("day"));
    RunRequest request;
    request.program = kalvio_binary();
    request.args = {"-m", "-c", dir.file("KALVIO.DAT")};
    request.env = {"LC_ALL=C", "TZ=JST-9"};
    const RunResult got = run_program(request);
    EXPECT_EQ(got.status, 0);
    EXPECT_NE(got.out.find("day  "), std::string::npos) << got.out;
}
