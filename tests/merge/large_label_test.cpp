// Labels past the 96 entries held in memory: the order the quicksort gives with
// records read back from disk, long entries among them, and the 4096-entry limit.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "merge/kvmerge_run.h"

using namespace kalvio::testing;

namespace {

// The key for these entries: all are ASCII, so only a leading mark is passed over.
std::string key_of(const std::string& entry) {
    const char c = entry[0];
    return (c == '!' || c == 'x' || c == 'p' || c == '*') ? entry.substr(1) : entry;
}

// Merges one label of `addition` into one of `data` and expects the order the model
// sort gives, with the copy at the lowest place of each run of equal keys kept.
void expect_quicksort_order(const std::vector<std::string>& addition, const std::vector<std::string>& data) {
    std::string data_text = "@L\n", addition_text = "@L\n";
    for (const auto& e : data) data_text += e + "\n";
    for (const auto& e : addition) addition_text += e + "\n";

    // Gathering numbers the addition file's entries first.
    std::vector<std::string> entries = addition;
    entries.insert(entries.end(), data.begin(), data.end());
    std::vector<std::string> keys;
    for (const auto& e : entries) keys.push_back(key_of(e));
    std::vector<int> order;
    for (int n = 0; n < static_cast<int>(entries.size()); ++n) order.push_back(n);
    model_label_sort(order, [&](int x, int y) { return keys[x].compare(keys[y]); });
    std::string expected = "\n@L\n\n";
    for (std::size_t k = 0; k < order.size(); ++k) {
        if (k > 0 && keys[order[k]] == keys[order[k - 1]]) continue;
        expected += entries[order[k]] + "\n";
    }

    MergeBench bench;
    bench.put("D.DAT", dos(data_text));
    bench.put("A.DAT", dos(addition_text));
    const MergeOutcome o = bench.run({"D.DAT", "A.DAT"});
    ASSERT_EQ(o.run.status, 0) << o.run.out;
    EXPECT_EQ(bench.get("D.DAT"), dos(expected));
    EXPECT_TRUE(o.temp_left.empty());
}

TEST(LargeLabel, SortedAndClearedAsTheQuicksortOrders) {
    // Entries with few distinct keys and various marks, so which copy of a key
    // survives depends on the exact order the sort leaves; some are long.
    std::vector<std::string> addition, data;
    std::uint32_t seed = 12345;
    auto next = [&seed] { seed = seed * 1103515245u + 12345u; return (seed >> 16) & 0x7fff; };
    const char* marks[] = {"", "!", "x", "p", "*"};
    for (int n = 0; n < 700; ++n) {
        std::string e = std::string(marks[next() % 5]) + std::to_string(next() % 90) + ",entry";
        if (next() % 10 == 0) e += std::string(200 + next() % 500, static_cast<char>('a' + n % 26));
        (n < 150 ? addition : data).push_back(e);
    }
    expect_quicksort_order(addition, data);
}

// Keys that agree in their first bytes and differ, or end, around the eighth: 01h
// bytes, the lowest a schedule can hold (a file with a NUL byte is refused), just
// above the padding of a shorter key, and bytes past 7Fh, which order after every
// ASCII byte.
TEST(LargeLabel, KeysAlikeInTheirFirstEightBytes) {
    std::vector<std::string> addition, data;
    std::uint32_t seed = 777;
    auto next = [&seed] { seed = seed * 1103515245u + 12345u; return (seed >> 16) & 0x7fff; };
    const char tail_bytes[] = {'a', '\x01', '\xff'};
    const char* marks[] = {"", "!", "x", "*"};
    for (int n = 0; n < 600; ++n) {
        std::string e = std::string(marks[next() % 4]) + "ab";
        const unsigned length = 4 + next() % 6;
        for (unsigned i = 0; i < length; ++i) e += tail_bytes[next() % std::size(tail_bytes)];
        (n < 100 ? addition : data).push_back(e);
    }
    expect_quicksort_order(addition, data);
}

std::string numbered(int first, int count) {
    std::string s;
    for (int n = first; n < first + count; ++n) s += "e" + std::to_string(100000 + n) + "\n";
    return s;
}

TEST(LargeLabel, AtMost4095EntriesCountingBothFiles) {
    struct Case { const char* name; int data; int addition; bool new_label; bool ok; };
    const Case cases[] = {
        {"4095 in all", 4000, 95, false, true},
        {"4096 in all, duplicates counted", 4000, 96, false, false},
        {"4096 from the data file alone", 4096, 0, false, false},
        {"a new label of 4095", 0, 4095, true, true},
        {"a new label of 4096", 0, 4096, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MergeBench bench;
        const std::string data = "@L\n" + numbered(0, c.data);
        // The addition repeats the data's entries from the start, so the label
        // holds c.data distinct entries after the merge.
        const std::string addition = std::string(c.new_label ? "@N\n" : "@L\n") + numbered(0, c.addition);
        bench.put("D.DAT", dos(data));
        bench.put("A.DAT", dos(addition));
        const MergeOutcome o = bench.run({"D.DAT", "A.DAT"});
        const std::string found = c.new_label ? "新規ラベルのデータを検索します\n\n"
                                              : "既存ラベルのデータを検索します\n\n";
        if (c.ok) {
            EXPECT_EQ(o.run.status, 0);
            const std::string label = c.new_label ? "\n@L\n\n\n@N\n\n" : "\n@L\n\n";
            EXPECT_EQ(bench.get("D.DAT"), dos(label + numbered(0, std::max(c.data, c.addition))));
        } else {
            EXPECT_EQ(o.run.status, 1);
            EXPECT_TRUE(o.run.out.ends_with(found)) << o.run.out;
            EXPECT_EQ(o.run.err, "1つのラベルのデータ数が4095を越えています\n");
            EXPECT_EQ(bench.get("D.DAT"), dos(data));
        }
        EXPECT_EQ(o.files.size(), 2u);
        EXPECT_TRUE(o.temp_left.empty());
    }
}

}  // namespace
