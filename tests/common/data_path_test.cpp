// The default data file both programs share, found from the program's own path.
#include <gtest/gtest.h>

#include <string>

#include "common/program_path_posix.h"

using namespace kalvio;

TEST(DefaultDataPath, CutAfterTheLastSeparator) {
    struct Case { const char* program; const char* path; };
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
        EXPECT_EQ(default_data_path(c.program), c.path);
    }
}
