// Fuzz target for the viewer: one whole run over an arbitrary data file.
//
// The input's layout (fuzz/make-seeds writes seeds in it):
//   4 bytes    the moment: seconds from 2026-01-01 00:00 UTC, signed, little-endian
//   1 byte     the time zone, an index into `zones`
//   strings    NUL-terminated: the arguments, then an empty string; the environment
//              as NAME=VALUE, then an empty string; the pager's keys (one byte each,
//              0xFF a cursor key) and a NUL
//   the rest   the data file
// A part the input runs out before is empty. The data file sits in a memory file
// that the viewer opens by name. Arguments that are no options are replaced by that
// name, so no other file is ever read, and -a is kept to a few weeks so that one
// input stays quick. The console hands out the scripted keys and then reports that
// no key can come. Each input is listed twice, once with listed days sharing reads of
// the data file, in a store and an index small enough for short inputs to fill them
// again and again, and once with every day reading it alone: the two listings and
// their statuses must be the same. The listing then goes to a sink.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/sjis.h"
#include "util/captured_out.h"
#include "util/environment.h"
#include "util/scripted_console.h"
#include "viewer/console.h"
#include "viewer/viewer.h"
#include "sink.h"

namespace {

constexpr std::time_t base_moment = 1767225600;  // 2026-01-01 00:00:00 UTC
constexpr const char* zones[] = {"JST-9", "UTC0", "EST5EDT,M3.2.0,M11.1.0", "NZST-12NZDT,M9.5.0,M4.1.0/3"};
constexpr int most_extra_days = 21;
constexpr kalvio::SharedReadSizes small_shared_reads{600, 2048};

struct Input {
    std::string_view rest;

    std::string_view take(std::size_t n) {
        if (n > rest.size()) n = rest.size();
        std::string_view part = rest.substr(0, n);
        rest.remove_prefix(n);
        return part;
    }
    std::string string() {
        const std::size_t nul = rest.find('\0');
        std::string_view part = take(nul == std::string_view::npos ? rest.size() : nul);
        take(1);
        return std::string(part);
    }
};

// The pager's keys, one byte each: 0xFF stands for a cursor key.
std::vector<int> key_script(std::string_view keys) {
    std::vector<int> script;
    for (const char key : keys) {
        const unsigned char byte = static_cast<unsigned char>(key);
        script.push_back(byte == 0xFF ? kalvio::Console::other_key : byte);
    }
    return script;
}

using fuzzing::sink;

// A memory file holding the data; its name opens it afresh. The name is relative (a
// path that begins with '/' reads as an option), made from enough ".." to reach "/".
class DataFile {
public:
    DataFile() : fd_(memfd_create("schedule", 0)) {
        if (fd_ < 0) std::abort();
        char cwd[4096];
        if (!getcwd(cwd, sizeof cwd)) std::abort();
        for (const char* p = cwd; *p; ++p) {
            if (*p == '/' && p[1] != '\0') path_ += "../";
        }
        path_ += "proc/self/fd/" + std::to_string(fd_);
    }
    void fill(std::string_view bytes) {
        if (ftruncate(fd_, 0) != 0 || pwrite(fd_, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size())) {
            std::abort();
        }
    }
    const std::string& path() const { return path_; }

private:
    int fd_;
    std::string path_;
};

std::string bounded_option(std::string arg, const std::string& data_path) {
    if (arg.empty() || (arg[0] != '-' && arg[0] != '/')) return data_path;
    if (arg.size() >= 2 && (arg[1] == 'a' || arg[1] == 'A')) {
        const int days = kalvio::atoi16(arg.c_str() + 2);
        if (days > most_extra_days) arg = arg.substr(0, 2) + std::to_string(days % (most_extra_days + 1));
    }
    return arg;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static DataFile file;
    Input in{std::string_view(reinterpret_cast<const char*>(data), size)};

    std::int32_t offset = 0;
    const std::string_view moment = in.take(4);
    for (std::size_t i = 0; i < moment.size(); ++i) {
        offset = static_cast<std::int32_t>(static_cast<std::uint32_t>(offset) |
                                           static_cast<std::uint32_t>(static_cast<unsigned char>(moment[i])) << (8 * i));
    }
    const std::string_view zone = in.take(1);
    setenv("TZ", zones[zone.empty() ? 0 : static_cast<unsigned char>(zone[0]) % std::size(zones)], 1);
    tzset();

    std::vector<std::string> args{"kalvio"};
    for (std::string arg = in.string(); !arg.empty(); arg = in.string()) {
        args.push_back(bounded_option(arg, file.path()));
    }
    args.push_back(file.path());

    std::map<std::string, std::string> environment;
    for (std::string entry = in.string(); !entry.empty(); entry = in.string()) {
        const std::size_t eq = entry.find('=');
        if (eq != std::string::npos) environment[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    const kalvio::EnvLookup env = kalvio::testing::lookup_in(std::move(environment));

    const std::vector<int> keys = key_script(in.string());
    file.fill(in.rest);

    auto list = [&](const kalvio::SharedReadSizes& shared_reads, std::string& listing) {
        kalvio::testing::ScriptedConsole console(keys);
        kalvio::testing::CapturedOut out;
        if (!out.file()) std::abort();
        const int status = kalvio::run_viewer(args, env, base_moment + offset, out.file(), console, false, shared_reads);
        listing = out.bytes();
        return status;
    };
    std::string together, alone;
    const int status = list(small_shared_reads, together);
    if (list(kalvio::SharedReadSizes::none(), alone) != status || alone != together) std::abort();
    std::fwrite(together.data(), 1, together.size(), sink());
    std::fflush(sink());
    if (status != 0 && status != 1) std::abort();
    return 0;
}
