// Fuzz target for kvical: an arbitrary schedule exported as a calendar.
//
// The input's layout (fuzz/make-seeds writes seeds in it):
//   2 bytes    the day of the run, as days after 2026-01-01, little-endian
//   the rest   the schedule
// Besides the sanitizers, each run is checked for what must hold whatever the bytes:
// the status is 0; the calendar is a valid one: BEGIN and END lines balanced and
// matched, every line at most 75 octets and ended by CR LF, no CR or LF alone, valid
// UTF-8 throughout, and no control character but TAB (C1 controls included).
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "common/utf8_input.h"
#include "kvical/kvical.h"
#include "util/environment.h"

namespace {

void fail(const char* what, const std::string& detail) {
    std::fprintf(stderr, "kvical_fuzz: %s\n%s\n", what, detail.c_str());
    std::abort();
}

std::string schedule_path() {
    const std::string parent = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    return parent + "/kvical-fuzz-" + std::to_string(getpid()) + ".dat";
}

void check_calendar(const std::string& ics) {
    std::vector<std::string> open;
    for (std::size_t at = 0; at < ics.size();) {
        const std::size_t end = ics.find("\r\n", at);
        if (end == std::string::npos) fail("a line without CR LF", ics.substr(at));
        const std::string line = ics.substr(at, end - at);
        at = end + 2;
        if (line.size() > 75) fail("a line longer than 75 octets", line);
        if (!kalvio::is_valid_utf8(line)) fail("a line that is no UTF-8", line);
        for (std::size_t i = 0; i < line.size(); ++i) {
            const auto c = static_cast<unsigned char>(line[i]);
            if ((c < 0x20 && c != '\t') || c == 0x7F) fail("a control character", line);
            if (c == 0xC2 && i + 1 < line.size() && static_cast<unsigned char>(line[i + 1]) >= 0x80 &&
                static_cast<unsigned char>(line[i + 1]) <= 0x9F) {
                fail("a C1 control", line);
            }
        }
        if (line.rfind("BEGIN:", 0) == 0) open.push_back(line.substr(6));
        if (line.rfind("END:", 0) == 0) {
            if (open.empty() || open.back() != line.substr(4)) fail("an END without its BEGIN", line);
            open.pop_back();
        }
    }
    if (!open.empty()) fail("a BEGIN without its END", ics.substr(0, 200));
    if (ics.rfind("BEGIN:VCALENDAR\r\n", 0) != 0) fail("no calendar", ics.substr(0, 200));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string path = [] {
        setenv("TZ", "JST-9", 1);
        tzset();
        return schedule_path();
    }();
    unsigned day = 0;
    std::size_t skip = 0;
    for (; skip < 2 && skip < size; ++skip) day |= static_cast<unsigned>(data[skip]) << (8 * skip);
    const std::time_t clock = 1767225600 + static_cast<std::time_t>(day % 20000) * 86400 + 12 * 3600;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(data + skip, 1, size - skip, f) != size - skip || std::fclose(f) != 0) fail("write", path);

    char* out_bytes = nullptr;
    std::size_t out_size = 0;
    std::FILE* out = open_memstream(&out_bytes, &out_size);
    std::FILE* err = std::fopen("/dev/null", "w");
    if (!out || !err) fail("no streams", "");
    const int status = kalvio::kvical::run_kvical({"/nowhere/kvical", path}, kalvio::testing::lookup_in({}), clock,
                                                  out, err, false);
    std::fclose(out);
    std::fclose(err);
    const std::string ics(out_bytes, out_size);
    std::free(out_bytes);
    unlink(path.c_str());
    if (status != 0) fail("status not 0", std::to_string(status));
    check_calendar(ics);
    return 0;
}
