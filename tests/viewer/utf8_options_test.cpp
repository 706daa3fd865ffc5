// Values from a UTF-8 locale: the environment and the -n list are converted to CP932
// before the cutting rules, when they are valid UTF-8.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "util/scripted_console.h"
#include "util/environment.h"
#include "util/text.h"
#include "viewer/options.h"
#include "viewer/texts.h"
#include "viewer/viewer_run.h"

using namespace kalvio;
using kalvio::testing::ScriptedConsole;
using kalvio::testing::utf8;

namespace {

using kalvio::testing::Env;
using kalvio::testing::lookup_in;

// The first two characters of the banner, ぽこ, take two bytes each in CP932, so four bytes are cut
// off to leave the part that follows a user name.
const std::string owner_dropped = std::string(texts::banner.substr(4));

}  // namespace

// Runs the option and environment readers in process, without starting the program, and looks at
// the values they leave in the run.
TEST(Utf8Locale, EnvironmentAndHiddenLabels) {
    struct Case {
        const char* what;
        bool utf8_locale;
        Env env;
        std::vector<std::string> args;
        std::string title, on_air, hidden;
    };
    const std::string banner(texts::banner), on_air = default_status_words[0];
    // Lengths are counted after conversion: "abcdefghｱｲ" is 14 bytes in UTF-8 but 10 in CP932, so
    // it stays whole, while 放送中です！ would be 12 and loses its last character. ﾃ becomes the single
    // byte C3. Bytes that aren't valid UTF-8, and everything in the C locale, are kept as they
    // come.
    const Case cases[] = {
        {"KVUSER whole", true, {{"KVUSER", utf8(u8"ぽこ太郎")}}, {}, "ぽこ太郎" + owner_dropped, on_air, ""},
        {"USER cut after conversion", true, {{"USER", utf8(u8"たろう")}}, {}, "たろ" + owner_dropped, on_air, ""},
        {"half-width USER", true, {{"USER", utf8(u8"ﾀﾛｳ")}}, {}, "ﾀﾛ" + owner_dropped, on_air, ""},
        {"status word cut to 10 CP932 bytes", true, {{"KVONAIR", utf8(u8"放送中です！")}}, {}, banner,
         "放送中です", ""},
        {"ten CP932 bytes stay whole", true, {{"KVONAIR", utf8(u8"abcdefghｱｲ")}}, {}, banner, "abcdefghｱｲ", ""},
        {"no UTF-8: bytes", true, {{"KVONAIR", "\x82\xA0\x82\xA2"}}, {}, banner, "\x82\xA0\x82\xA2", ""},
        {"C locale: bytes", false, {{"KVONAIR", utf8(u8"ｱ")}}, {}, banner, utf8(u8"ｱ"), ""},
        {"-n in UTF-8", true, {}, {utf8(u8"-nﾃA")}, banner, on_air, "\xC3" "A"},
        {"-n in the C locale", false, {}, {utf8(u8"-nﾃ")}, banner, on_air, utf8(u8"ﾃ")},
        {"a file name stays as it is", true, {}, {utf8(u8"予定.DAT"), "-nA"}, banner, on_air, "A"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedConsole console;
        ViewerRun run(stdout, console);
        // Must be set before the two calls below, since it decides whether they convert what they
        // read.
        run.options.utf8_locale = c.utf8_locale;
        read_arguments(run, c.args);
        take_environment(run, lookup_in(c.env));
        EXPECT_EQ(run.title_text, c.title);
        EXPECT_EQ(run.status_words[0], c.on_air);
        EXPECT_EQ(run.options.hidden_labels, c.hidden);
        // Only the case whose first argument is a file name gets here. The path must keep its
        // UTF-8 bytes, because it names a file on disk, although the -n list beside it is
        // converted.
        if (!c.args.empty() && c.args[0][0] != '-') {
            EXPECT_EQ(run.options.data_path, c.args[0]);
        }
    }
}
