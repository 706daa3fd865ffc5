// The viewer on a device that never ends: read like a pipe, to at most 1 GiB (written to
// a temporary file), then the open failure.
#include <gtest/gtest.h>

#include <string>

#include "util/run_program.h"
#include "util/text.h"

namespace kalvio::testing {
namespace {

TEST(DeviceInput, AnEndlessDeviceEnds) {
    RunRequest request;
    request.program = "/usr/bin/timeout";
    request.args = {"-s", "KILL", "120", kalvio_binary(), "/dev/zero"};
    request.env = {"LC_ALL=C.UTF-8", "TZ=JST-9"};
    const RunResult r = run_program(request);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, utf8(u8"/dev/zero が開けないよぉ。（ファイルが大きすぎます）\n"));
}

}  // namespace
}  // namespace kalvio::testing
