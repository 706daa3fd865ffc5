// An argument beginning with '/' is a path when it names something that exists,
// else an option as before.
#include <gtest/gtest.h>

#include <string>

#include "util/run_program.h"

using namespace kalvio::testing;

namespace {

RunResult run_kalvio(const std::vector<std::string>& args) {
    RunRequest request;
    request.program = kalvio_binary();
    request.args = args;
    request.env = {"LC_ALL=C", "TZ=JST-9"};
    return run_program(request);
}

}  // namespace

TEST(AbsolutePath, NamesTheScheduleFile) {
    ScratchDir dir;
    dir.write("KALVIO.DAT", "*\x93\xfa/,sunday\r\n*\x8c\x8e/,monday\r\n*\x89\xce/,tuesday\r\n"
                            "*\x90\x85/,wednesday\r\n*\x96\xd8/,thursday\r\n*\x8b\xe0/,friday\r\n"
                            "*\x93\x79/,saturday\r\n");
    const RunResult got = run_kalvio({"-m", "-c", dir.file("KALVIO.DAT")});
    EXPECT_EQ(got.status, 0);
    EXPECT_NE(got.out.find("day  "), std::string::npos) << got.out;
}

TEST(AbsolutePath, MissingAbsolutePathIsStillAnOption) {
    // "/?" and a path that does not exist keep their old meaning.
    EXPECT_EQ(run_kalvio({"/?"}).status, 1);
    const RunResult got = run_kalvio({"-m", "/no/such/dir/KALVIO.DAT"});
    EXPECT_EQ(got.err.find("/no/such/dir/KALVIO.DAT が"), std::string::npos);
}

TEST(AbsolutePath, ExistingDirectoryCantBeOpened) {
    ScratchDir dir;
    const RunResult got = run_kalvio({"-m", "-c", dir.path()});
    EXPECT_EQ(got.status, 1);
    EXPECT_EQ(got.err, dir.path() + " が開けないよぉ。（フォルダです）\n");
}
