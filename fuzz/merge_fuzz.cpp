// Fuzz target for kvmerge: two arbitrary files merged, the result sorted with -s,
// and the two compared with -d, each a whole run in a scratch directory.
//
// The input's layout (fuzz/make-seeds writes seeds in it):
//   1 byte     flags: bit 0 merges in place instead of into an output file
//   2 bytes    the data file's length n, little-endian (cut to what is there)
//   n bytes    the data file
//   the rest   the addition file
// Besides the sanitizers, each run is checked for what must hold whatever the bytes:
// the status is 0 or 1; no temporary file is left behind; a failed run leaves its
// output as it was; and every line a successful run writes is a line of one of its
// inputs (or one of the blank lines around label lines), a UTF-8 mark aside.
#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "merge/driver.h"
#include "util/environment.h"
#include "sink.h"

namespace {

using fuzzing::sink;

void fail(const char* what) {
    std::fprintf(stderr, "merge_fuzz: %s\n", what);
    std::abort();
}

struct Scratch {
    std::string dir, temp;

    Scratch() {
        // A memory file system when there is one: every run syncs its output.
        const std::string parent = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        remove_abandoned(parent);
        std::string tmpl = parent + "/" + prefix + std::to_string(getpid()) + "-XXXXXX";
        if (!mkdtemp(tmpl.data())) fail("mkdtemp");
        dir = tmpl;
        temp = dir + "/tmp";
        if (mkdir(temp.c_str(), 0700) != 0) fail("mkdir");
    }
    // libFuzzer ends without running destructors, so each target removes the scratch
    // folders of earlier processes that are gone.
    static constexpr const char* prefix = "kvmerge-fuzz-";
    static void remove_abandoned(const std::string& parent) {
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(parent, ec)) {
            const std::string name = entry.path().filename().string();
            if (name.rfind(prefix, 0) != 0) continue;
            char* end = nullptr;
            const long pid = std::strtol(name.c_str() + std::strlen(prefix), &end, 10);
            if (pid > 0 && *end == '-' && kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) {
                std::filesystem::remove_all(entry.path(), ec);
            }
        }
    }

    ~Scratch() {
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
    std::string path(const char* name) const { return dir + "/" + name; }

    void write(const char* name, std::string_view bytes) const {
        std::FILE* f = std::fopen(path(name).c_str(), "wb");
        if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0) {
            fail("writing an input");
        }
    }
    std::string read(const char* name) const {
        std::ifstream in(path(name), std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    bool temp_is_empty() const {
        DIR* d = opendir(temp.c_str());
        if (!d) return false;
        int entries = 0;
        while (dirent* e = readdir(d)) {
            if (std::string_view(e->d_name) != "." && std::string_view(e->d_name) != "..") ++entries;
        }
        closedir(d);
        return entries == 0;
    }
};

constexpr std::string_view utf8_mark = "\xEF\xBB\xBF";

// The lines of a file as kvmerge reads them: a UTF-8 mark at the start read past,
// CRs dropped, 1Ah ends the file.
std::vector<std::string> dos_lines(std::string_view bytes) {
    std::vector<std::string> lines;
    if (bytes.substr(0, utf8_mark.size()) == utf8_mark) bytes.remove_prefix(utf8_mark.size());
    const std::size_t eof = bytes.find('\x1a');
    if (eof != std::string_view::npos) bytes = bytes.substr(0, eof);
    std::string line;
    for (char c : bytes) {
        if (c == '\r') continue;
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line += c;
        }
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

int merge(const Scratch& s, const std::vector<std::string>& args) {
    const std::string temp = s.temp;
    const int status = kalvio::run_merge(args, s.path("kvmerge"), kalvio::testing::lookup_in({{"TEMP", temp}}), sink(), sink());
    std::fflush(sink());
    if (status != 0 && status != 1) fail("status other than 0 or 1");
    if (!s.temp_is_empty()) fail("a temporary file was left behind");
    return status;
}

// The line end of kvmerge's output: a lone LF when the data file's first line ends
// with one (before any 1Ah byte), else CR LF.
std::string_view line_end_of(std::string_view data_file) {
    data_file = data_file.substr(0, data_file.find('\x1a'));
    const std::size_t lf = data_file.find('\n');
    if (lf == std::string_view::npos || (lf > 0 && data_file[lf - 1] == '\r')) return "\r\n";
    return "\n";
}

// One run that writes `output` from the data file `data`: on failure the output must
// be as it was; on success each of its lines must come from `sources` (the inputs'
// lines) or be blank, and end as the data file's first line does.
void checked_run(const Scratch& s, const std::vector<std::string>& args, const char* data, const char* output,
                 const std::set<std::string>& sources) {
    const std::string before = s.read(output);
    const std::string_view line_end = line_end_of(s.read(data));
    if (merge(s, args) != 0) {
        if (s.read(output) != before) fail("a failed run changed its output");
        return;
    }
    const std::string after = s.read(output);
    // The mark of UTF-8 inputs goes at the output's start.
    const std::size_t start = after.compare(0, utf8_mark.size(), utf8_mark) == 0 ? utf8_mark.size() : 0;
    for (std::size_t pos = start; pos < after.size();) {
        const std::size_t end = after.find(line_end, pos);
        if (end == std::string::npos) fail("the output does not end with the data file's line end");
        std::string line = after.substr(pos, end - pos);
        if (line.find('\r') != std::string::npos) fail("an output line end other than the data file's");
        // Leading mark bytes are either the output's mark or part of its first line.
        if (pos == start && start > 0 && !line.empty() && !sources.count(line)) line = std::string(utf8_mark) + line;
        if (!line.empty() && !sources.count(line)) {
            std::fprintf(stderr, "merge_fuzz: line %zu of %s: \"", pos, output);
            for (unsigned char c : line.substr(0, 200)) std::fprintf(stderr, c >= 0x20 && c < 0x7f ? "%c" : "\\x%02x", c);
            std::fprintf(stderr, "\"\n");
            fail("an output line that no input holds");
        }
        pos = end + line_end.size();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Scratch s;
    std::string_view in(reinterpret_cast<const char*>(data), size);
    const unsigned flags = in.empty() ? 0 : static_cast<unsigned char>(in[0]);
    in.remove_prefix(in.empty() ? 0 : 1);
    std::size_t n = 0;
    for (std::size_t i = 0; i < 2 && !in.empty(); ++i) {
        n |= static_cast<std::size_t>(static_cast<unsigned char>(in[0])) << (8 * i);
        in.remove_prefix(1);
    }
    if (n > in.size()) n = in.size();
    const std::string_view data_file = in.substr(0, n), addition = in.substr(n);

    // The old output is an input too when the merge before the sort failed.
    std::set<std::string> sources{"old output"};
    for (std::string_view file : {data_file, addition}) {
        for (const auto& line : dos_lines(file)) {
            sources.insert(line);
            // Mark bytes that begin a later line may come to open an output, which
            // a later run then reads as a marked file: the line without them.
            if (line.compare(0, utf8_mark.size(), utf8_mark) == 0) sources.insert(line.substr(utf8_mark.size()));
        }
    }

    s.write("D.DAT", data_file);
    s.write("A.DAT", addition);
    s.write("OUT.DAT", "old output\r\n");
    const std::string d = s.path("D.DAT"), a = s.path("A.DAT"), out = s.path("OUT.DAT");
    const char* merged = "OUT.DAT";
    if (flags & 1) {
        checked_run(s, {d, a}, "D.DAT", "D.DAT", sources);
        merged = "D.DAT";
    } else {
        checked_run(s, {d, a, "-o" + out}, "D.DAT", "OUT.DAT", sources);
    }
    checked_run(s, {"-s", "-f" + s.path(merged)}, merged, merged, sources);

    s.write("D.DAT", data_file);
    s.write("DIFF.DAT", "old output\r\n");
    checked_run(s, {"-d", "-o" + s.path("DIFF.DAT"), d, a}, "D.DAT", "DIFF.DAT", sources);
    return 0;
}
