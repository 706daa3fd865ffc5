// The reasons that failure messages carry.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "common/failure_reason_posix.h"

using namespace kalvio;

// Each errno's whole reason text is compared: five have fixed Japanese wording, while EINVAL and
// ETXTBSY fall through to the C library's English message.
TEST(FailureReason, FixedWordsAndTheCLocaleForTheRest) {
    struct Case { int errnum; std::string reason; };
    const Case cases[] = {
        {ENOENT, "ファイルがありません"},
        {EPERM, "許可がありません"},
        {EDQUOT, "空きがありません"},
        {ENFILE, "開いているファイルが多すぎます"},
        {ENOMEM, "メモリが足りません"},
        {EINVAL, "Invalid argument"},
        {ETXTBSY, "Text file busy"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.errnum);
        EXPECT_EQ(failure_reason(c.errnum), c.reason);
    }
    // The suffix form puts the reason in full-width parentheses; EISDIR has fixed words too.
    EXPECT_EQ(reason_suffix(EISDIR), "（フォルダです）");
}
