// The in-process entry point that a fuzzer drives: the same run as the program,
// with the environment and the message stream handed in.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "merge/driver.h"
#include "merge/kvmerge_run.h"
#include "util/captured_out.h"
#include "util/environment.h"

using namespace kalvio;
using namespace kalvio::testing;

namespace {

// Calls run_merge directly, without starting a process, and checks its status and printed text.
// run_in_process hands in a map as the environment and gives both output streams the same file, so
// error messages land among the progress messages. The first test merges two scratch files, the
// second runs with no data file to open.
struct Captured {
    int status;
    std::string out;
};

Captured run_in_process(const std::vector<std::string>& args, const std::map<std::string, std::string>& env) {
    CapturedOut out;
    const int status = run_merge(args, "/opt/kalvio/kvmerge", lookup_in(env), out.file(), out.file());
    return Captured{status, out.bytes()};
}

TEST(InProcess, MergesLikeTheProgram) {
    ScratchDir dir;
    std::filesystem::create_directory(dir.file("temp"));
    dir.write("D.DAT", dos("@A\n2\n"));
    dir.write("A.DAT", dos("@A\n1\n"));
    const std::string d = std::filesystem::relative(dir.file("D.DAT")).string();
    const std::string a = std::filesystem::relative(dir.file("A.DAT")).string();
    const Captured c = run_in_process({d, a}, {{"TEMP", dir.file("temp")}});
    EXPECT_EQ(c.status, 0);
    EXPECT_EQ(c.out, merge_head + "データファイル : " + d + "\n  追加ファイル : " + a + "\n  出力ファイル : " + d +
                         "\nテンポラリファイルを作成しています\n既存ラベルのデータを検索します\n\n"
                         "新規ラベルのデータを検索します\nファイルに書き込みます\n終了しました\n");
    // D.DAT is both data file and output. The addition's 1 lands before the 2 already there, and
    // blank lines surround the label.
    EXPECT_EQ(dir.read("D.DAT"), dos("\n@A\n\n1\n2\n"));
    EXPECT_TRUE(files_in(dir.file("temp")).empty());
}

TEST(InProcess, DefaultDataFileBesideTheProgram) {
    // With no file named, the data file comes from the folder of the program path, /opt/kalvio.
    const Captured c = run_in_process({"-s"}, {});
    EXPECT_EQ(c.status, 1);
    EXPECT_NE(c.out.find("データファイル : /opt/kalvio/KALVIO.DAT\n"), std::string::npos);
    EXPECT_NE(c.out.find("データファイルが開けません:/opt/kalvio/KALVIO.DAT（ファイルがありません）\n"),
              std::string::npos);
}

}  // namespace
