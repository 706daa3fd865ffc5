// The field scanner of the data file reader.
#include <gtest/gtest.h>

#include <string>

#include "util/scripted_console.h"
#include "schedule/lines.h"
#include "viewer/options.h"
#include "viewer/viewer_run.h"

using namespace kalvio;

TEST(NextField, SplitsAtTheDelimiterWithinTheLimit) {
    struct Case {
        std::string text;
        char delimiter;
        std::size_t limit;
        bool found;
        std::string field;  // token_buf after a find
        std::string rest;   // the text from the returned position
    };
    const Case cases[] = {
        {"12/25,x", '/', whole_field, true, "12", "25,x"},
        {"/25", '/', whole_field, true, "", "25"},
        {"12/", '/', whole_field, true, "12", ""},
        {"12", '/', whole_field, false, "", ""},
        {"", ',', whole_field, false, "", ""},
        {"a,b,c", ',', whole_field, true, "a", "b,c"},
        // The limit counts characters before the delimiter: two fit, three don't.
        {"21:00", ':', 2, true, "21", "00"},
        {"021:00", ':', 2, false, "", ""},
        {":00", ':', 2, true, "", "00"},
        {"2:", ':', 2, true, "2", ""},
        {"21", ':', 2, false, "", ""},
        {std::string(255, 'a') + "/1", '/', 255, true, std::string(255, 'a'), "1"},
        {std::string(256, 'a') + "/1", '/', 255, false, "", ""},
        // Whole fields have no length limit.
        {std::string(5000, 'a') + ",1", ',', whole_field, true, std::string(5000, 'a'), "1"},
        // Second bytes of double-byte characters lie above 3Fh, so they never match.
        {"ソ表,x", ',', whole_field, true, "ソ表", "x"},
        {"月,21", ',', whole_field, true, "月", "21"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 40));
        kalvio::testing::ScriptedConsole console;
        ViewerRun run(stdout, console);
        run.token_buf = "stale";
        const char* rest = next_field(run, c.text.c_str(), c.delimiter, c.limit);
        ASSERT_EQ(rest != nullptr, c.found);
        if (!rest) continue;
        EXPECT_EQ(run.token_buf, c.field);
        EXPECT_EQ(std::string(rest), c.rest);
        EXPECT_EQ(rest, c.text.c_str() + c.field.size() + 1);
    }
}
