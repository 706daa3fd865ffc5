// Listed days that share reads of the data file list exactly what they list when
// every day reads the whole file: random schedules with every kind of line and odd
// field, over runs of many days, with a store that fills, empties and gives up, and an
// index whose lines are read back by offset, that fills and is noted afresh.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "common/weekday_names.h"
#include "tests/viewer/day_fixture.h"
#include "util/captured_out.h"
#include "util/environment.h"
#include "util/run_program.h"
#include "util/scripted_console.h"
#include "viewer/viewer.h"

using namespace kalvio::testing;

namespace {

struct Listing {
    std::string out;
    int status;
};

Listing list(const std::vector<std::string>& options, const std::string& path, std::time_t clock,
             const kalvio::SharedReadSizes& shared_reads) {
    std::vector<std::string> args{"kalvio", "-m"};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back(path);
    CapturedOut out;
    ScriptedConsole console;
    const int status = kalvio::run_viewer(args, lookup_in({}), clock, out.file(), console, false, shared_reads);
    return {out.bytes(), status};
}

// Lines of every form the scan tells apart, with the fields' odd spellings: blanks,
// signs, leading zeros, 16-bit wrap-around, missing delimiters, NUL bytes.
class ScheduleWriter {
public:
    explicit ScheduleWriter(unsigned seed) : rng_(seed) {}

    std::string lines(int count, int label_every) {
        std::string text;
        for (int i = 0; i < count; ++i) {
            text += i % label_every == 0 ? label() : line();
            text += "\r\n";
        }
        return text;
    }

    std::string label() {
        static const char* const labels[] = {"@A仕事", "@Bテレビ", "P@C家族", "@\x01見出しなし", "@", "@D"};
        return pick(labels);
    }

    std::string line() {
        static const char* const prefixes[] = {"", "", "", "", "!", "P", "p", "P!", "#", "X", "x"};
        std::string line = pick(prefixes);
        switch (number(0, 9)) {
        case 0:
        case 1:
        case 2:
            line += month_day() + "," + text();
            break;
        case 3:
            line += month_day() + "," + times() + "," + text() + ",4ch";
            break;
        case 4:
        case 5:
            line += "*" + weekday() + "/" + pick(week_numbers) + "," + text();
            break;
        case 6:
            line += "*" + pick(selectors) + "/" + day_number() + "," + text();
            break;
        case 7:
            line += weekday() + "," + times() + "," + text() + "," + pick(notes);
            break;
        case 8:
            line += weekday() + month_day() + text();  // no delimiters where they belong
            break;
        default:
            line += text();
            break;
        }
        if (number(0, 40) == 0) line.insert(static_cast<std::size_t>(number(0, static_cast<int>(line.size()))), 1, '\0');
        return line;
    }

private:
    static constexpr const char* week_numbers[] = {"", "0", "1", "2", "3", "-1", " 1", "65537", "2x"};
    static constexpr const char* selectors[] = {"*", "1", "2", "3", "4", "5", "6", "1x", "x", "", "**"};
    static constexpr const char* notes[] = {"", "8ch", "BS1"};

    int number(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng_); }

    template <std::size_t N>
    std::string pick(const char* const (&choices)[N]) {
        return choices[number(0, static_cast<int>(N) - 1)];
    }

    std::string weekday() {
        return std::string(kalvio::weekday_names[static_cast<std::size_t>(number(0, 6))]);
    }

    std::string spelled(int value) {
        switch (number(0, 12)) {
        case 0: return " " + std::to_string(value);
        case 1: return "0" + std::to_string(value);
        case 2: return "+" + std::to_string(value);
        case 3: return std::to_string(value + 65536);
        case 4: return std::to_string(value) + "x";
        default: return std::to_string(value);
        }
    }

    std::string day_number() { return spelled(number(0, 32)); }
    std::string month_day() {
        std::string field = spelled(number(0, 13));
        if (number(0, 30) != 0) field += "/";
        return field + day_number();
    }

    std::string times() {
        static const char* const spans[] = {"21:00-21:54", "23:30-0:30", "?\?:?\?-?\?:?\?", "9:00-", "24:00-24:30",
                                            "21:05-21:30", "1:00-1:00"};
        return pick(spans);
    }

    std::string text() {
        static const char* const texts[] = {"会議", "!1締め切り", "!2", "!", "誕生日・予約", "review: 2.1", ""};
        return pick(texts);
    }

    std::mt19937 rng_;
};

struct RunCase {
    const char* moment;
    std::vector<std::string> options;
};

// The room to share reads in: the program's own, and rooms small enough for these
// schedules to fill the store, the index or both again and again.
const kalvio::SharedReadSizes rooms[] = {
    {},
    {24 * 1024, 0},
    {0, 16 * 1024},
    {24 * 1024, 16 * 1024},
    {600, 1024},
};

// Every case lists the same bytes, and the same status, in every room as with every
// day reading alone.
void expect_same_listings(const std::string& schedule, const std::vector<RunCase>& cases,
                          std::size_t least_output = 0) {
    ScratchDir dir;
    dir.write("schedule.dat", schedule);
    for (const RunCase& c : cases) {
        const std::time_t clock = local_moment(c.moment);
        const Listing alone = list(c.options, dir.file("schedule.dat"), clock, kalvio::SharedReadSizes::none());
        std::string options;
        for (const std::string& o : c.options) options += o + " ";
        SCOPED_TRACE(std::string(c.moment) + " " + options);
        EXPECT_GE(alone.out.size(), least_output);
        for (const kalvio::SharedReadSizes& room : rooms) {
            SCOPED_TRACE("store " + std::to_string(room.store_bytes) + ", index " + std::to_string(room.index_bytes));
            const Listing together = list(c.options, dir.file("schedule.dat"), clock, room);
            EXPECT_EQ(together.status, alone.status);
            EXPECT_TRUE(together.out == alone.out) << "listings differ, " << together.out.size() << " and "
                                                   << alone.out.size() << " bytes";
        }
    }
}

const std::vector<RunCase> day_cases = {
    {"2026-12-21 21:10", {"-a40"}},
    {"2026-12-31 23:50", {"-a70", "-o"}},
    {"2027-02-27 07:00", {"-t000", "-a9"}},
    {"2026-03-30 12:00", {"-t130", "-a12", "-b0"}},
    {"2026-06-14 00:00", {"-t3", "-a0"}},
    {"2026-11-03 21:30", {"-nB", "-a33"}},
    {"2026-05-01 08:00", {"-l", "-a-2"}},
    {"2026-12-21 21:10", {"-t203", "-a3"}},
};

TEST(BatchDays, RandomSchedulesListAsEveryDayReadAlone) {
    for (unsigned seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        ScheduleWriter writer(seed);
        expect_same_listings(writer.lines(1500, 97), day_cases, 1000);
    }
}

// Far more lines than the store holds for a run of days: it fills and cuts the run
// short again and again. Then label lines alone overfill it for a single later day,
// and long lines that fit nowhere.
TEST(BatchDays, StoreThatFillsListsTheSame) {
    ScheduleWriter writer(7);
    expect_same_listings(writer.lines(40000, 3000), {day_cases[0], day_cases[1], day_cases[5]}, 100000);

    std::string labels;
    for (int i = 0; i < 20000; ++i) labels += writer.label() + "\r\n" + writer.line() + "\r\n";
    expect_same_listings(labels, {day_cases[0], day_cases[3]}, 10000);

    std::string long_lines = writer.lines(200, 50);
    long_lines += "**/22," + std::string(300 * 1024, 'a') + "\r\n";
    long_lines += "@E" + std::string(250 * 1024, 'b') + "\r\n" + writer.lines(200, 1000);
    expect_same_listings(long_lines, {day_cases[0], day_cases[1]}, 300 * 1024);
}

// A small schedule gets a store of twice its size and no index; lines of a label and
// a line end alone need more than that, and fill it.
TEST(BatchDays, ShortestLinesFillAStoreSizedByTheSchedule) {
    ScheduleWriter writer(9);
    std::string schedule;
    for (int i = 0; i < 12000; ++i) {
        schedule += std::string("@") + static_cast<char>('A' + i % 26) + "\n";
        if (i % 200 == 0) schedule += writer.line() + "\n";
    }
    expect_same_listings(schedule, {day_cases[0], day_cases[1], day_cases[6]}, 500);
}

// Lines read back by offset read as the whole read took them: stray CRs dropped, a
// line past the bound of 1 MiB cut there, UTF-8 lines among CP932 ones converted, no
// line end at the end, and nothing after a 1Ah byte.
TEST(BatchDays, OddBytesListTheSame) {
    ScheduleWriter writer(8);
    std::string schedule;
    for (int i = 0; i < 12000; ++i) {
        std::string line = i % 500 == 0 ? writer.label() : writer.line();
        if (i % 7 == 0) line.insert(line.size() / 2, "\r");
        schedule += line + (i % 5 == 0 ? "\n" : "\r\n");
        if (i == 3000) schedule += "12/22," + std::string((1 << 20) + 4000, 'c') + "\r\n";
        if (i % 1000 == 0) schedule += "*\xE6\x9C\x88/0,\xE6\x9C\x9D\xE4\xBC\x9A\n";  // *月/0,朝会 in UTF-8
    }
    expect_same_listings(schedule + "12/24,no line end", {day_cases[0], day_cases[1]}, 100000);
    expect_same_listings(schedule + "\x1a" "12/23,after the end\r\n" + schedule, {day_cases[0]}, 100000);
}

// The schedule rewritten while the pager waits, a few days in, every line now further
// on: no later day reads a line where one began before. Each day lists what it lists
// from the old schedule (as when its lines were kept before the change) or from the
// new one, never pieces of lines; only the day being read at the change may mix them.
TEST(BatchDays, ScheduleChangedMidListingIsReadAfresh) {
    ScheduleWriter writer(9);
    const std::string before = writer.lines(6000, 300);
    const std::string after = "#" + std::string(22, '-') + "\r\n" + before;
    auto days_of = [](const std::string& listing) {
        const std::string separator(79, '=');
        std::vector<std::string> days;
        std::size_t start = 0;
        for (std::size_t end; (end = listing.find(separator, start)) != std::string::npos; start = end + 1) {
            days.push_back(listing.substr(start, end - start));
        }
        return days;
    };
    ScratchDir dir;
    const std::time_t clock = local_moment("2026-12-21 21:10");
    const std::vector<std::string> options{"-a40"};
    dir.write("schedule.dat", before);
    const auto old_days = days_of(list(options, dir.file("schedule.dat"), clock, kalvio::SharedReadSizes::none()).out);
    dir.write("schedule.dat", after);
    const auto new_days = days_of(list(options, dir.file("schedule.dat"), clock, kalvio::SharedReadSizes::none()).out);
    ASSERT_EQ(old_days.size(), 42u);
    ASSERT_EQ(new_days.size(), 42u);

    for (const kalvio::SharedReadSizes& room : rooms) {
        SCOPED_TRACE("store " + std::to_string(room.store_bytes) + ", index " + std::to_string(room.index_bytes));
        dir.write("schedule.dat", before);
        std::vector<std::string> args{"kalvio", "-m20", "-a40", dir.file("schedule.dat")};
        CapturedOut out;
        struct RewritingConsole : ScriptedConsole {
            std::function<void()> rewrite;
            int read_key() override {
                if (++reads == 40) rewrite();
                return ' ';
            }
        } console;
        console.rewrite = [&] { dir.write("schedule.dat", after); };
        ASSERT_EQ(kalvio::run_viewer(args, lookup_in({}), clock, out.file(), console, false, room), 0);
        const auto days = days_of(out.bytes());
        ASSERT_EQ(days.size(), 42u);
        int mixed = 0;
        for (std::size_t d = 0; d < days.size(); ++d) mixed += days[d] != old_days[d] && days[d] != new_days[d];
        EXPECT_LE(mixed, 1);
        EXPECT_TRUE(days.back() == new_days.back());
    }
}

// A UTF-8 schedule is read as CP932 line by line; the kept lines are the converted ones.
TEST(BatchDays, Utf8ScheduleListsTheSame) {
    const std::string schedule =
        "\xEF\xBB\xBF@A\xE4\xBB\x95\xE4\xBA\x8B\n"                            // @A仕事
        "*\xE6\x9C\x88/,\xE6\x9C\x9D\xE4\xBC\x9A\n"                          // *月/,朝会
        "12/25,\xE3\x82\xAF\xE3\x83\xAA\xE3\x82\xB9\xE3\x83\x9E\xE3\x82\xB9\n"  // 12/25,クリスマス
        "\xE6\x9C\x88,21:00-21:54,\xE3\x83\x89\xE3\x83\xA9\xE3\x83\x9E,8ch\n"  // 月,21:00-21:54,ドラマ,8ch
        "**/1,\xE6\x94\xAF\xE6\x89\x95\xE3\x81\x84\n";                         // **/1,支払い
    expect_same_listings(schedule, {day_cases[0], day_cases[1]}, 500);
}

}  // namespace
