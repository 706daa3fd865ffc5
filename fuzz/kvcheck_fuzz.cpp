// Fuzz target for kvcheck: an arbitrary schedule checked as standard input, its reports
// written in the C locale or in UTF-8.
//
// The input's layout (fuzz/make-seeds writes seeds in it):
//   1 byte     flags: bit 0 converts the reports to UTF-8
//   the rest   the schedule
// Besides the sanitizers, each run is checked for what must hold whatever the bytes:
// the status is 0, 1 or 2; every report is a line that begins with the file's name and
// a colon; and no report holds a control byte but its line end (nor, in UTF-8, a
// control character of U+0080 to U+009F), so no escape sequence of the file reaches
// a terminal.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "kvcheck/driver.h"
#include "util/environment.h"

namespace {

void fail(const char* what, const std::string& out) {
    std::fprintf(stderr, "kvcheck_fuzz: %s\n%s\n", what, out.c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const bool utf8 = size > 0 && (data[0] & 1);
    const std::string schedule(reinterpret_cast<const char*>(data) + (size > 0 ? 1 : 0), size > 0 ? size - 1 : 0);
    std::FILE* in = fmemopen(const_cast<char*>(schedule.data()), schedule.size(), "r");
    if (schedule.empty()) in = std::fopen("/dev/null", "r");
    char* out_bytes = nullptr;
    std::size_t out_size = 0;
    std::FILE* out = open_memstream(&out_bytes, &out_size);
    std::FILE* err = std::fopen("/dev/null", "w");
    if (!in || !out || !err) fail("no streams", "");
    const kalvio::check::CheckStreams streams{out, err, in, utf8};
    const int status = kalvio::check::run_check({"-"}, "/nowhere/kvcheck", kalvio::testing::lookup_in({}), streams);
    std::fclose(out);
    const std::string reports(out_bytes, out_size);
    std::free(out_bytes);
    std::fclose(in);
    std::fclose(err);

    if (status < 0 || status > 2) fail("status out of range", reports);
    for (std::size_t at = 0; at < reports.size();) {
        const std::size_t end = reports.find('\n', at);
        if (end == std::string::npos) fail("a report without its line end", reports);
        const std::string line = reports.substr(at, end - at);
        at = end + 1;
        if (line.rfind("-:", 0) != 0) fail("a report that does not begin with the file's name", line);
        for (std::size_t i = 0; i < line.size(); ++i) {
            const auto c = static_cast<unsigned char>(line[i]);
            if (c < 0x20 || c == 0x7F) fail("a control byte in a report", line);
            if (utf8 && c == 0xC2 && i + 1 < line.size() && static_cast<unsigned char>(line[i + 1]) >= 0x80 &&
                static_cast<unsigned char>(line[i + 1]) <= 0x9F) {
                fail("a C1 control in a report", line);
            }
        }
    }
    return 0;
}
