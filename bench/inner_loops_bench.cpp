// Inner loops of both programs on in-memory data: the line reader, lines read back by
// offset, the viewer's scan and classification of a whole schedule for one day
// (list_day) and for a month of days (run_day_loop), and the merge's sort of one label
// held in the entry store.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "common/text_lines.h"
#include "merge/merge_run.h"
#include "merge/passes.h"
#include "viewer/day_loop.h"
#include "viewer/viewer_run.h"

namespace {

using kalvio::LineReader;

// A small random source with a fixed seed, so every run scans the same bytes.
struct Lcg {
    unsigned long state = 12345;
    unsigned next(unsigned bound) {
        state = state * 6364136223846793005UL + 1442695040888963407UL;
        return static_cast<unsigned>((state >> 33) % bound);
    }
};

constexpr const char* weekdays[] = {"日", "月", "火", "水", "木", "金", "土"};
constexpr const char* texts[] = {"会議", "締め切り・打ち合わせ", "給料日", "燃えるゴミ", "歯医者（3）",
                                 "Project X", "誕生日", "町内会・当番", "!1四半期の報告", "英会話"};

// One entry line of the mix that schedules hold: mostly dated entries, then
// programmes, star entries of each form and a few lines the viewer passes over.
std::string entry_line(Lcg& r) {
    char buf[160];
    const char* text = texts[r.next(std::size(texts))];
    const unsigned kind = r.next(100);
    const unsigned month = r.next(12) + 1, day = r.next(28) + 1;
    if (kind < 44) {
        std::snprintf(buf, sizeof buf, "%s%u/%u,%s", r.next(20) == 0 ? "!" : "", month, day, text);
    } else if (kind < 52) {
        std::snprintf(buf, sizeof buf, "%u/%u,%u:%02u-%u:%02u,ドラマ,8ch", month, day, 18 + r.next(5),
                      r.next(4) * 15, 20 + r.next(3), r.next(4) * 15);
    } else if (kind < 63) {
        std::snprintf(buf, sizeof buf, "%s,%u:%02u-%u:%02u,ニュース,4ch", weekdays[r.next(7)],
                      6 + r.next(12), r.next(4) * 15, 19 + r.next(4), r.next(4) * 15);
    } else if (kind < 72) {
        std::snprintf(buf, sizeof buf, "*%s/%u,%s", weekdays[r.next(7)], r.next(3), text);
    } else if (kind < 77) {
        std::snprintf(buf, sizeof buf, "**/%u,%s", day, text);
    } else if (kind < 83) {
        std::snprintf(buf, sizeof buf, "*%c/%u,%s", "124456"[r.next(6)], day, text);
    } else if (kind < 86) {
        std::snprintf(buf, sizeof buf, "x%u/%u,%s", month, day, text);
    } else if (kind < 89) {
        std::snprintf(buf, sizeof buf, "P%u/%u,%s", month, day, text);
    } else if (kind < 90) {
        std::snprintf(buf, sizeof buf, "#%s", text);
    } else {
        std::snprintf(buf, sizeof buf, "%u/%u,%s・%s", month, day, text, texts[r.next(std::size(texts))]);
    }
    return buf;
}

// A schedule of about `lines` lines with CR LF ends, in labels of a few hundred entries.
std::string schedule(int lines) {
    Lcg r;
    std::string s = "#予定\r\n";
    for (int n = 0; n < lines; ++n) {
        if (n % 400 == 0) s += "\r\n@Aしごと\r\n\r\n";
        s += entry_line(r);
        s += "\r\n";
    }
    return s;
}

struct NullConsole : kalvio::Console {
    void write(std::string_view) override {}
    int read_key() override { return no_key; }
};

void BM_LineReader(benchmark::State& state) {
    std::string data = schedule(static_cast<int>(state.range(0)));
    std::FILE* file = fmemopen(data.data(), data.size(), "r");
    LineReader reader(file);
    long lines = 0;
    for (auto _ : state) {
        reader.rewind();
        std::string_view line;
        while (reader.next(line) == LineReader::Status::line) ++lines;
        benchmark::DoNotOptimize(line.data());
    }
    state.SetItemsProcessed(lines);
    state.SetBytesProcessed(static_cast<long>(state.iterations() * data.size()));
    std::fclose(file);
}
BENCHMARK(BM_LineReader)->Arg(100000);

// Every `range(0)`th line read back by its offset, as a listed day reads its lines from
// the index: items are the lines read back.
void BM_SeekLine(benchmark::State& state) {
    std::string data = schedule(100000);
    std::FILE* file = fmemopen(data.data(), data.size(), "r");
    LineReader reader(file);
    std::vector<std::uint64_t> offsets;
    std::string_view line;
    for (long n = 0; reader.next(line) == LineReader::Status::line; ++n) {
        if (n % state.range(0) == 0) offsets.push_back(reader.line_offset());
    }
    for (auto _ : state) {
        reader.rewind();
        for (const std::uint64_t offset : offsets) {
            reader.seek_line(offset);
            reader.next(line);
        }
        benchmark::DoNotOptimize(line.data());
    }
    state.SetItemsProcessed(static_cast<long>(state.iterations() * offsets.size()));
    std::fclose(file);
}
BENCHMARK(BM_SeekLine)->Arg(8)->Arg(60);

// A viewer run over an in-memory schedule of `lines` lines, printing without colours to
// /dev/null, at Monday 21 December 2026, 21:10 local time.
struct InMemoryRun {
    explicit InMemoryRun(int lines)
        : data(schedule(lines)),
          file(fmemopen(data.data(), data.size(), "r")),
          out(std::fopen("/dev/null", "w")),
          run(out, console),
          reader(file) {
        run.options.paging = false;
        run.options.no_color = true;
        run.colors = kalvio::no_colors;
        std::tm when{};
        when.tm_year = 126, when.tm_mon = 11, when.tm_mday = 21, when.tm_hour = 21, when.tm_min = 10;
        when.tm_isdst = -1;
        run.cursor.now = run.cursor.time = std::mktime(&when);
        run.data_file = file;
        run.data_lines = &reader;
    }
    ~InMemoryRun() {
        std::fclose(file);
        std::fclose(out);
    }

    std::string data;
    std::FILE* file;
    std::FILE* out;
    NullConsole console;
    kalvio::ViewerRun run;
    LineReader reader;
};

// One listed day: the scan of every line, its classification and the few entries
// that match. Arg 1 lists dated entries (an extra day), arg 3 entries and programmes
// (today, tomorrow).
void BM_ListDay(benchmark::State& state) {
    const int lines = 100000;
    InMemoryRun in_memory(lines);
    const bool programs = state.range(0) == 3;
    for (auto _ : state) {
        kalvio::list_day(in_memory.run, programs ? 1 : 5, true, programs);
        in_memory.reader.rewind();
    }
    state.SetItemsProcessed(state.iterations() * lines);
}
BENCHMARK(BM_ListDay)->Arg(1)->Arg(3);

// Yesterday, today, tomorrow and 30 more days over `range(1)` lines: range(0) 1 with
// listed days sharing reads of the file (the store, and the index whose lines they read
// back), 0 with every day reading all of it. Items are lines times days.
void BM_DayLoop(benchmark::State& state) {
    const int lines = static_cast<int>(state.range(1));
    InMemoryRun in_memory(lines);
    kalvio::ViewerRun& run = in_memory.run;
    run.options.extra_days = 30;
    run.shared_reads = state.range(0) == 1 ? kalvio::SharedReadSizes{} : kalvio::SharedReadSizes::none();
    for (auto _ : state) {
        run.cursor.time = run.cursor.now;
        kalvio::run_day_loop(run);
        in_memory.reader.rewind();
    }
    state.SetItemsProcessed(state.iterations() * lines * 32);
}
BENCHMARK(BM_DayLoop)->Args({0, 100000})->Args({1, 100000})->Args({1, 1000000});

// One label of `range(0)` entries through sort_entries: 96 held in memory, the rest
// read back from entry_store_file at every comparison.
void BM_SortLabel(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    kalvio::MergeRun run;
    std::FILE* store = std::tmpfile();
    run.store.attach(store);
    Lcg r;
    for (int k = 0; k < n; ++k) {
        const std::string line = entry_line(r);
        run.store.write_entry(k, line);
    }
    for (auto _ : state) {
        for (int k = 0; k < n; ++k) run.entry_order[k] = static_cast<std::int16_t>(k);
        kalvio::sort_entries(run, 0, n - 1);
        benchmark::DoNotOptimize(run.entry_order.data());
    }
    state.SetItemsProcessed(state.iterations() * n);
    std::fclose(store);
}
BENCHMARK(BM_SortLabel)->Arg(96)->Arg(4000);

}  // namespace
