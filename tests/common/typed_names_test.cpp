// File names in the messages of every program, in a UTF-8 locale: the programs'
// own texts are converted, a name is written as the user typed it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "util/run_program.h"
#include "util/text.h"

using namespace kalvio::testing;

namespace {

// A folder and a file name in UTF-8, as a user in a UTF-8 locale types them.
const std::string folder = utf8(u8"データ");
const std::string missing = utf8(u8"予定.DAT");
const std::string missing_too = utf8(u8"追加.DAT");

RunResult run_utf8(const std::string& program, const ScratchDir& dir, const std::vector<std::string>& args) {
    RunRequest r;
    r.program = program;
    r.args = args;
    r.cwd = dir.path();
    // The default data file lies under a folder with a UTF-8 name.
    r.env = {"LC_ALL=C.UTF-8", "TZ=JST-9", "XDG_DATA_HOME=" + dir.file(folder)};
    r.faketime = "2026-12-20 21:00:00";
    return run_program(r);
}

std::string default_path(const ScratchDir& dir) { return dir.file(folder) + "/kalvio/KALVIO.DAT"; }

struct NameCase {
    std::string program;
    std::vector<std::string> args;
    std::string err;  // the whole of standard error, or a line that it holds
    bool whole;
};

void expect_case(const NameCase& c, const RunResult& r) {
    if (c.whole) {
        EXPECT_EQ(r.err, c.err);
    } else {
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    }
}

}  // namespace

TEST(TypedNames, UnchangedInEveryProgramsMessages) {
    ScratchDir dir;
    const std::string reason = utf8(u8"（ファイルがありません）");
    const NameCase cases[] = {
        {kalvio_binary(), {missing}, missing + utf8(u8" が開けないよぉ。") + reason + "\n", true},
        {kvmerge_binary(), {missing, missing_too}, utf8(u8"データファイルが開けません:") + missing + reason + "\n", false},
        {kvmerge_binary(), {missing, missing_too, "/" + folder + "/x"},
         utf8(u8"3つ目のファイル名は使いません:/") + folder + "/x\n", false},
        {KVCHECK_BUILT, {missing}, "kvcheck: " + missing + utf8(u8" が開けません") + reason + "\n", true},
#ifdef KVICAL_BUILT
        {KVICAL_BUILT, {missing}, missing + utf8(u8" が開けないよぉ。") + reason + "\n", true},
        {KVICAL_BUILT, {missing, missing_too}, utf8(u8"予定データファイルは一つだけ指定します:") + missing_too + "\n", false},
#endif
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program + " " + c.args[0]);
        const RunResult r = run_utf8(c.program, dir, c.args);
        EXPECT_NE(r.status, 0);
        expect_case(c, r);
    }
}

TEST(TypedNames, UnchangedInTheProgressLines) {
    ScratchDir dir;
    dir.write(missing, "@Aしごと\r\n");
    dir.write(missing_too, "@Aしごと\r\n12/24,会議\r\n");
    const RunResult r = run_utf8(kvmerge_binary(), dir, {missing, missing_too});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find(utf8(u8"データファイル : ") + missing + "\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(utf8(u8"追加ファイル : ") + missing_too + "\n"), std::string::npos) << r.out;
}

// The default data path under a folder with a UTF-8 name, on both usage screens and
// on those of kvcheck and kvical.
TEST(TypedNames, UnchangedOnTheUsageScreens) {
    ScratchDir dir;
    const std::string path = default_path(dir);
    const NameCase cases[] = {
        {kalvio_binary(), {"-h"}, utf8(u8"デフォルト: Kalvio -t133 -m23 -a1 -b5 ") + path + "\n", false},
        {kvmerge_binary(), {"-h"}, utf8(u8"        [データファイル]   (省略時:") + path + ")\n", false},
        {KVCHECK_BUILT, {"--help"}, path, false},
#ifdef KVICAL_BUILT
        {KVICAL_BUILT, {"-h"}, utf8(u8"デフォルトの予定データファイル: ") + path + "\n", false},
#endif
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program);
        const RunResult r = run_utf8(c.program, dir, c.args);
        EXPECT_NE(r.out.find(c.err), std::string::npos) << r.out;
    }
}
