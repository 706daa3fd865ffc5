// The Shift-JIS single-byte test with which texts are cut.
#include <gtest/gtest.h>

#include "common/sjis.h"

using kalvio::is_single_byte;

// Probes the byte test on both sides of each range edge: 20h-7Eh and A1h-DFh are single, while
// control codes, 7Fh, A0h and E0h are not.
TEST(SingleByte, AsciiGraphicsAndHalfWidthKatakanaOnly) {
    struct Case { unsigned char byte; bool single; };
    const Case cases[] = {
        {0x00, false}, {0x1b, false}, {0x1f, false}, {0x20, true},  {'A', true},
        {0x7e, true},  {0x7f, false}, {0x80, false}, {0x81, false}, {0x9f, false},
        {0xa0, false}, {0xa1, true},  {0xdf, true},  {0xe0, false}, {0xfc, false},
        {0xff, false},
    };
    for (const auto& c : cases) {
        // Without the cast the trace would print the byte as a raw character.
        SCOPED_TRACE(int(c.byte));
        EXPECT_EQ(is_single_byte(c.byte), c.single);
    }
}
