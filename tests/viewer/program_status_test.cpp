// Broadcast status through the built viewer, its clock fixed at each moment (Japan
// time): the boundaries of the on-air and soon marks, ends after midnight, unknown
// ends, hours past 23 and yesterday's programmes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "util/run_program.h"

using namespace kalvio::testing;

namespace {

std::string blanks(std::size_t n) { return std::string(n, ' '); }

// The lines of a colourless, unpaged run that hold `title`.
std::vector<std::string> lines_with(const std::string& data, const std::string& moment,
                                    const std::vector<std::string>& options, const std::string& title) {
    ScratchDir dir;
    dir.write("KALVIO.DAT", data);
    RunRequest request;
    request.program = kalvio_binary();
    request.args = {"-c", "-m"};
    request.args.insert(request.args.end(), options.begin(), options.end());
    request.args.push_back("KALVIO.DAT");
    request.env = {"LC_ALL=C", "TZ=JST-9", "PATH=/usr/bin:/bin"};
    request.cwd = dir.path();
    request.faketime = moment;
    const RunResult result = run_program(request);
    EXPECT_EQ(result.status, 0) << result.err;
    std::vector<std::string> found;
    std::size_t start = 0;
    for (std::size_t end; (end = result.out.find('\n', start)) != std::string::npos; start = end + 1) {
        const std::string line = result.out.substr(start, end - start);
        if (line.find(title) != std::string::npos) found.push_back(line);
    }
    return found;
}

// Start, title padded to 49, note padded to 12, then the status piece. An unknown
// end (status nullptr) leaves the note unpadded and adds nothing.
std::string programme_line(const std::string& start, const std::string& title, const std::string& note,
                           const char* status) {
    std::string line = start + "～ " + title + blanks(49 - title.size()) + note;
    if (status) line += blanks(12 - note.size()) + status;
    return line;
}

const char* const on_air = " 放送中！ ";
const char* const ended = " おわり☆ ";
const char* const soon = "もうすぐ!!";
const char* const no_status = "          ";
const char* const left_out = "";  // the programme is not listed

struct StatusCase {
    const char* moment;
    std::vector<std::string> options;
    const char* title;
    const char* status;  // a piece above; nullptr: unknown end
};

void check(const std::string& data, const StatusCase& c, const std::string& start, const std::string& note) {
    std::string trace = std::string(c.moment) + " " + c.title;
    for (const auto& o : c.options) trace += " " + o;
    SCOPED_TRACE(trace);
    const std::vector<std::string> found = lines_with(data, c.moment, c.options, c.title);
    if (c.status == left_out) {
        EXPECT_TRUE(found.empty()) << found.front();
        return;
    }
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0], programme_line(start, c.title, note, c.status));
}

}  // namespace

// Monday 21 December 2026, a programme from 21:00 to 21:54: on air from its first to
// the last second of its end minute, soon within the window before its start.
TEST(ProgramStatus, BoundariesOfOneProgramme) {
    const std::string data = "月,21:00-21:54,ドラマ,8ch\n";
    const StatusCase cases[] = {
        {"2026-12-21 20:54:59", {}, "ドラマ", no_status},
        {"2026-12-21 20:55:00", {}, "ドラマ", soon},
        {"2026-12-21 20:59:59", {}, "ドラマ", soon},
        {"2026-12-21 21:00:00", {}, "ドラマ", on_air},
        {"2026-12-21 21:54:59", {}, "ドラマ", on_air},
        {"2026-12-21 21:55:00", {}, "ドラマ", left_out},
        {"2026-12-21 21:55:00", {"-o"}, "ドラマ", ended},

        {"2026-12-21 20:54:59", {"-b0"}, "ドラマ", no_status},
        {"2026-12-21 20:55:00", {"-b0"}, "ドラマ", no_status},
        {"2026-12-21 20:59:59", {"-b0"}, "ドラマ", no_status},
        {"2026-12-21 21:00:00", {"-b0"}, "ドラマ", on_air},
        {"2026-12-21 21:54:59", {"-b0"}, "ドラマ", on_air},
        {"2026-12-21 21:55:00", {"-b0"}, "ドラマ", left_out},

        {"2026-12-21 20:49:59", {"-b10"}, "ドラマ", no_status},
        {"2026-12-21 20:50:00", {"-b10"}, "ドラマ", soon},
        {"2026-12-21 20:54:59", {"-b10"}, "ドラマ", soon},
        {"2026-12-21 20:55:00", {"-b10"}, "ドラマ", soon},
        {"2026-12-21 20:59:59", {"-b10"}, "ドラマ", soon},
        {"2026-12-21 21:00:00", {"-b10"}, "ドラマ", on_air},
        {"2026-12-21 21:54:59", {"-b10"}, "ドラマ", on_air},
        {"2026-12-21 21:55:00", {"-b10"}, "ドラマ", left_out},

        // Past the range of 32-bit time values (Monday 25 January 2038).
        {"2038-01-25 20:55:00", {}, "ドラマ", soon},
        {"2038-01-25 21:54:59", {}, "ドラマ", on_air},
        {"2038-01-25 21:55:00", {"-o"}, "ドラマ", ended},
    };
    for (const auto& c : cases) check(data, c, "21:00", "8ch");
}

// Ends after midnight, the unknown end 0:00 and start hours past 23, around the
// night from Monday 21 to Tuesday 22 December 2026.
TEST(ProgramStatus, AroundMidnight) {
    const std::string data =
        "月,23:30-0:30,深夜映画,\n"
        "月,23:00-0:00,終わり不明,\n"
        "月,24:00-24:30,二十四時,\n"
        "火,0:01-0:30,火曜早朝,\n";
    const struct {
        StatusCase c;
        const char* start;
    } cases[] = {
        {{"2026-12-21 23:45:00", {}, "深夜映画", on_air}, "23:30"},
        {{"2026-12-21 23:25:00", {}, "深夜映画", soon}, "23:30"},

        {{"2026-12-21 12:00:00", {}, "終わり不明", nullptr}, "23:00"},
        {{"2026-12-21 22:58:00", {}, "終わり不明", nullptr}, "23:00"},
        {{"2026-12-21 23:30:00", {}, "終わり不明", nullptr}, "23:00"},
        {{"2026-12-21 23:59:59", {}, "終わり不明", nullptr}, "23:00"},
        {{"2026-12-22 09:00:00", {"-t3"}, "終わり不明", nullptr}, "23:00"},

        {{"2026-12-21 23:54:59", {}, "二十四時", no_status}, "24:00"},
        {{"2026-12-21 23:58:00", {}, "二十四時", soon}, "24:00"},
        {{"2026-12-22 00:10:00", {}, "二十四時", left_out}, "24:00"},
        {{"2026-12-22 00:10:00", {"-t3"}, "二十四時", left_out}, "24:00"},
        {{"2026-12-22 00:10:00", {"-t3", "-o"}, "二十四時", ended}, "24:00"},

        {{"2026-12-21 23:55:59", {}, "火曜早朝", no_status}, " 0:01"},
        {{"2026-12-21 23:58:00", {}, "火曜早朝", soon}, " 0:01"},
        {{"2026-12-21 23:58:00", {"-t330"}, "火曜早朝", left_out}, " 0:01"},
    };
    for (const auto& row : cases) check(data, row.c, row.start, "");
}
