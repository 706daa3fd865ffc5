// The default data file both programs share: beside the program when a copy is
// there, else in the user's data folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "common/program_path_posix.h"
#include "util/run_program.h"

using namespace kalvio;
using kalvio::testing::ScratchDir;

// Without the variables, the path comes from the program's own path alone.
TEST(DefaultDataPath, CutAfterTheLastSeparator) {
    // The program's path as it was started, and the data path expected from it when neither
    // variable is set.
    struct Case { const char* program; const char* path; };
    // Both '/' and '\' count as separators, and the last of either kind decides: "a\b/c" is cut
    // after the '/', "a/b\c" after the '\'. A path with no separator, the empty one too, gives the
    // bare file name, which is then relative to the current directory.
    const Case cases[] = {
        {"", "KALVIO.DAT"},
        {"kalvio", "KALVIO.DAT"},
        {"kvmerge", "KALVIO.DAT"},
        {"/usr/local/bin/kalvio", "/usr/local/bin/KALVIO.DAT"},
        {"/opt/kalvio/kvmerge", "/opt/kalvio/KALVIO.DAT"},
        {"./kalvio", "./KALVIO.DAT"},
        {"C:\\TOOLS\\KALVIO.EXE", "C:\\TOOLS\\KALVIO.DAT"},
        {"C:\\KALVIO\\KVMERGE.EXE", "C:\\KALVIO\\KALVIO.DAT"},
        {"a\\b/c", "a\\b/KALVIO.DAT"},
        {"a/b\\c", "a/b\\KALVIO.DAT"},
        {"/", "/KALVIO.DAT"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program);
        // The null pointers stand for XDG and HOME not being set, so the answer is the path beside
        // the program whether or not a file is there.
        EXPECT_EQ(default_data_path(c.program, nullptr, nullptr), c.path);
    }
}

TEST(DefaultDataPath, BesideTheProgramElseTheUsersDataFolder) {
    // What stands at the data file's path beside the program before the call.
    enum class Beside { nothing, file, folder, dangling_link };
    struct Case {
        const char* what;
        Beside beside;
        // Unset and empty are kept apart because they reach the function differently, as a null
        // pointer and as "", though both must fall through to the next choice.
        std::optional<std::string> xdg, home;  // nullopt: not set
        // The scratch folder's path is known only at run time, so the table can't spell it out.
        std::string path;                      // "=" : beside the program
    };
    const Case cases[] = {
        {"XDG absolute", Beside::nothing, "/data", "/home/me", "/data/kalvio/KALVIO.DAT"},
        {"XDG with a final slash", Beside::nothing, "/data/", "/home/me", "/data/kalvio/KALVIO.DAT"},
        {"XDG the root", Beside::nothing, "/", std::nullopt, "/kalvio/KALVIO.DAT"},
        {"XDG absolute, no HOME", Beside::nothing, "/data", std::nullopt, "/data/kalvio/KALVIO.DAT"},
        {"XDG relative", Beside::nothing, "data", "/home/me", "/home/me/.local/share/kalvio/KALVIO.DAT"},
        {"XDG ./ relative", Beside::nothing, "./data", "/home/me", "/home/me/.local/share/kalvio/KALVIO.DAT"},
        {"XDG empty", Beside::nothing, "", "/home/me", "/home/me/.local/share/kalvio/KALVIO.DAT"},
        {"XDG unset", Beside::nothing, std::nullopt, "/home/me", "/home/me/.local/share/kalvio/KALVIO.DAT"},
        {"HOME with a final slash", Beside::nothing, std::nullopt, "/home/me/", "/home/me/.local/share/kalvio/KALVIO.DAT"},
        {"HOME the root", Beside::nothing, std::nullopt, "/", "/.local/share/kalvio/KALVIO.DAT"},
        {"HOME empty", Beside::nothing, std::nullopt, "", "="},
        {"HOME unset", Beside::nothing, std::nullopt, std::nullopt, "="},
        {"XDG relative, HOME empty", Beside::nothing, "data", "", "="},
        {"XDG empty, HOME unset", Beside::nothing, "", std::nullopt, "="},
        {"a file beside wins over XDG", Beside::file, "/data", "/home/me", "="},
        {"a file beside wins over HOME", Beside::file, std::nullopt, "/home/me", "="},
        {"a file beside, nothing set", Beside::file, std::nullopt, std::nullopt, "="},
        {"anything of that name is there", Beside::folder, "/data", "/home/me", "="},
        {"a link to nothing is no file", Beside::dangling_link, "/data", "/home/me", "/data/kalvio/KALVIO.DAT"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Made anew for each case, so that an entry put beside the program by one case can't
        // decide the next.
        ScratchDir dir;
        const std::string beside = dir.file("KALVIO.DAT");
        switch (c.beside) {
        case Beside::nothing: break;
        case Beside::file: dir.write("KALVIO.DAT", ""); break;
        case Beside::folder: std::filesystem::create_directory(beside); break;
        // Nothing creates "gone", so the link itself exists but leads nowhere, and the XDG folder
        // must win.
        case Beside::dangling_link: std::filesystem::create_symlink(dir.file("gone"), beside); break;
        }
        // No program file is created at this path; only its folder part matters here.
        const std::string got = default_data_path(dir.file("kalvio"), c.xdg ? c.xdg->c_str() : nullptr,
                                                  c.home ? c.home->c_str() : nullptr);
        EXPECT_EQ(got, c.path == "=" ? beside : c.path);
    }
}
