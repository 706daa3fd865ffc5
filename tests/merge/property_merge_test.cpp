// Properties of the merge, checked on generated schedule files (random, but from
// fixed seeds, so a failure names the seed that shows it):
// - merging an addition twice gives what merging it once gives;
// - sorting a sorted file with -s changes nothing;
// - every entry of either file reaches the output unless a rule removes it (a
//   duplicate, a deletion line's target, a difference), and every line of the
//   output comes from an input;
// - the difference of a file with itself holds no entries.
// Runs go through run_merge in a scratch folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "merge/driver.h"
#include "util/environment.h"
#include "util/run_program.h"

namespace kalvio::testing {
namespace {

constexpr int seeds = 150;

// --- generated files ---------------------------------------------------------

const std::vector<std::string> label_pool = {
    "@Aしごと", "@Bテレビ", "@A", "@Aしごと ", "@", "@C", "@x予定", "@\x01", "@Dながいラベルの名前",
};
const std::vector<std::string> body_pool = {
    "3/1,会議",        "3/1,会議 ",         "12/25,年末の会議", "1/10,!1締め切り", "*月/1,定例会",
    "*金/,週報",       "**/25,給料日",      "*4/1,四半期",      " 1/ 5,空白",      "(メモ)",
    "+1/1,正月",       "月,21:00-21:54,ドラマ,8ch", "日,23:30-0:30,映画,", "土,?\?:?\?-?\?:?\?,特番,",
    "火,9:00-9:30,朝,", "水曜,9:00,ちがう", "12/31,22:00-23:45,年末特番,4ch", "abc", "ABC", "zz",
    "ｶﾀｶﾅ",            "漢字だけ",           "5/5,こどもの日",   "P5/5,かぶと",     "10/10,体育",
};
const char marks[] = {'!', 'x', 'X', 'p', 'P', '*'};

// With `one_text_per_key`, each body always carries the same mark (or none), so
// two entries with the same sort key are the same text and the order of equal keys
// can't matter; without it, any body may take any mark.
// With `deletions` clear, no deletion lines.
struct Generator {
    std::mt19937 random;
    bool one_text_per_key;
    bool deletions = true;

    int below(int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); }

    std::string entry() {
        const int b = below(static_cast<int>(body_pool.size()));
        const std::string& body = body_pool[b];
        int mark_choice = one_text_per_key ? (b * 7 + 3) % 10 : below(10);
        // Marks on bodies that begin with a mark character would make a second key.
        if (std::string("!xXpP*").find(body[0]) != std::string::npos) mark_choice = 9;
        return mark_choice < 6 ? marks[mark_choice] + body : body;
    }

    // Entries, deletion lines, and (unless `clean`) blank and comment lines.
    std::vector<std::string> section(bool clean) {
        std::vector<std::string> lines;
        const int n = below(12);
        for (int i = 0; i < n; ++i) {
            const int kind = below(20);
            if (kind < 2 && deletions) {
                lines.push_back("-" + entry());
            } else if (kind < 4 && !clean) {
                lines.push_back(kind == 2 ? "" : "#コメント");
            } else if (kind < 6 && !lines.empty()) {
                lines.push_back(lines[below(static_cast<int>(lines.size()))]);  // a repeat
            } else {
                lines.push_back(entry());
            }
        }
        return lines;
    }

    // A schedule: a header (unless `no_header`), then labels. With `unique_labels`
    // each label line occurs once.
    std::string file(bool no_header, bool unique_labels) {
        std::vector<std::string> lines;
        if (!no_header) {
            for (int i = below(3); i > 0; --i) lines.push_back(below(2) ? "#ヘッダ" : entry());
        }
        std::vector<std::string> labels = label_pool;
        std::shuffle(labels.begin(), labels.end(), random);
        const int count = below(5);
        for (int i = 0; i < count; ++i) {
            lines.push_back(unique_labels ? labels[i] : label_pool[below(static_cast<int>(label_pool.size()))]);
            for (auto& line : section(false)) lines.push_back(std::move(line));
        }
        std::string text;
        for (const auto& line : lines) text += line + (below(3) ? "\r\n" : "\n");
        return text;
    }
};

// --- reading files as the merge sees them ------------------------------------

struct Section {
    std::string label;
    std::vector<std::string> entries;  // no blank or comment lines
};

struct Layout {
    std::vector<std::string> header;  // non-blank lines before the first label line
    std::vector<Section> sections;
};

Layout layout_of(const std::string& text) {
    Layout layout;
    std::string line;
    auto take = [&layout](const std::string& l) {
        if (!l.empty() && l[0] == '@') {
            layout.sections.push_back({l, {}});
        } else if (layout.sections.empty()) {
            if (!l.empty()) layout.header.push_back(l);
        } else if (!l.empty() && l[0] != '#') {
            layout.sections.back().entries.push_back(l);
        }
    };
    for (char c : text) {
        if (c == '\r') continue;
        if (c == '\n') {
            take(line);
            line.clear();
        } else {
            line += c;
        }
    }
    if (!line.empty()) take(line);
    return layout;
}

// The sort key as the merge rules state it: one leading mark passed over, a weekday
// name at the front read as '_' and its digit.
std::string key_of(const std::string& entry) {
    static const char* const weekdays[] = {"日", "月", "火", "水", "木", "金", "土"};
    std::string rest = entry;
    if (!rest.empty() && std::string("!xXpP*").find(rest[0]) != std::string::npos) rest.erase(0, 1);
    for (int d = 0; d < 7; ++d) {
        if (rest.compare(0, 2, weekdays[d]) == 0) return "_" + std::to_string(d) + rest.substr(2);
    }
    return rest;
}

bool key_less(const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
    });
}

// --- running ---------------------------------------------------------------

class Bench {
public:
    Bench() { std::filesystem::create_directory(dir_.file("temp")); }

    void put(const std::string& name, const std::string& bytes) const { dir_.write(name, bytes); }
    std::string get(const std::string& name) const { return dir_.read(name); }

    int merge(std::vector<std::string> args) const {
        for (auto& a : args) {
            if (a.size() > 2 && a[0] == '-' && (a[1] == 'o' || a[1] == 'f')) {
                a = a.substr(0, 2) + dir_.file(a.substr(2));
            } else if (a[0] != '-') {
                a = dir_.file(a);
            }
        }
        const std::string temp = dir_.file("temp");
        std::FILE* out = std::fopen("/dev/null", "w");
        const int status = run_merge(args, dir_.file("kvmerge"), lookup_in({{"TEMP", temp}}), out, out);
        std::fclose(out);
        EXPECT_TRUE(std::filesystem::is_empty(temp)) << "a temporary file stayed";
        return status;
    }

private:
    ScratchDir dir_;
};

// --- the properties ----------------------------------------------------------

TEST(MergeProperties, MergingTwiceEqualsMergingOnce) {
    Bench bench;
    for (int seed = 1; seed <= seeds; ++seed) {
        SCOPED_TRACE(seed);
        Generator g{std::mt19937(seed), true};
        // A deletion line in the data file may take an entry of the addition, and it
        // is gone after the first merge: the second would bring the entry back.
        g.deletions = false;
        const std::string data = g.file(false, false);
        // The addition's header would be added again; its labels occur once each.
        g.deletions = true;
        const std::string addition = g.file(true, true);
        for (bool sort_all : {false, true}) {
            bench.put("D.DAT", data);
            bench.put("A.DAT", addition);
            std::vector<std::string> args = {"D.DAT", "A.DAT"};
            if (sort_all) args.insert(args.begin(), "-s");
            ASSERT_EQ(bench.merge(args), 0);
            const std::string once = bench.get("D.DAT");
            ASSERT_EQ(bench.merge(args), 0);
            EXPECT_TRUE(bench.get("D.DAT") == once) << "data:\n" << data << "addition:\n" << addition;
        }
    }
}

TEST(MergeProperties, SortingASortedFileChangesNothing) {
    Bench bench;
    for (int seed = 1; seed <= seeds; ++seed) {
        SCOPED_TRACE(seed);
        Generator g{std::mt19937(seed), false};
        const std::string data = g.file(false, false);
        bench.put("D.DAT", data);
        ASSERT_EQ(bench.merge({"-s", "-fD.DAT"}), 0);
        const std::string sorted = bench.get("D.DAT");
        ASSERT_EQ(bench.merge({"-s", "-fD.DAT"}), 0);
        EXPECT_TRUE(bench.get("D.DAT") == sorted) << data;
    }
}

// Checks one rebuilt label: `inputs` are its entries from both files, `output` what
// the merge wrote for it.
void check_rebuilt(const std::vector<std::string>& inputs, const std::vector<std::string>& output,
                   bool difference) {
    std::map<std::string, int> key_count;
    std::set<std::string> deleted_keys, input_texts(inputs.begin(), inputs.end());
    for (const auto& e : inputs) {
        ++key_count[key_of(e)];
        if (e[0] == '-') deleted_keys.insert(key_of(e.substr(1)));
    }
    for (std::size_t i = 0; i < output.size(); ++i) {
        const std::string& e = output[i];
        EXPECT_TRUE(input_texts.count(e)) << "no input holds " << e;
        EXPECT_NE(e[0], '-') << "a deletion line was written: " << e;
        if (difference) {
            EXPECT_EQ(key_count[key_of(e)], 1) << "repeated, yet kept: " << e;
        }
        if (i > 0) {
            EXPECT_TRUE(key_less(key_of(output[i - 1]), key_of(e))) << "out of order or repeated: " << e;
        }
    }
    std::set<std::string> output_keys;
    for (const auto& e : output) output_keys.insert(key_of(e));
    for (const auto& [key, count] : key_count) {
        if (!key.empty() && key[0] == '-') continue;  // deletion lines go
        if (deleted_keys.count(key)) continue;      // a deletion line's target may go
        if (difference && count > 1) continue;      // in both files, or twice: the difference drops it
        EXPECT_TRUE(output_keys.count(key)) << "lost: " << key;
    }
}

// With labels that occur once in each file, every label of the output is one of the
// inputs', and what it holds follows from what the inputs hold under it.
TEST(MergeProperties, EveryEntryReachesTheOutputUnlessARuleRemovesIt) {
    Bench bench;
    for (int seed = 1; seed <= seeds; ++seed) {
        SCOPED_TRACE(seed);
        Generator g{std::mt19937(seed), false};
        const std::string data = g.file(false, true), addition = g.file(false, true);
        const Layout d = layout_of(data), a = layout_of(addition);
        for (const char* mode : {"", "-s", "-d"}) {
            SCOPED_TRACE(mode);
            bench.put("D.DAT", data);
            bench.put("A.DAT", addition);
            std::vector<std::string> args = {"D.DAT", "A.DAT", "-oOUT.DAT"};
            if (*mode) args.insert(args.begin(), mode);
            ASSERT_EQ(bench.merge(args), 0);
            const Layout out = layout_of(bench.get("OUT.DAT"));

            std::vector<std::string> header = d.header;
            header.insert(header.end(), a.header.begin(), a.header.end());
            EXPECT_EQ(out.header, header);

            std::map<std::string, std::vector<std::string>> addition_entries;
            for (const auto& s : a.sections) addition_entries[s.label] = s.entries;
            std::vector<Section> expected_order = d.sections;
            for (const auto& s : a.sections) {
                const bool known = std::any_of(d.sections.begin(), d.sections.end(),
                                               [&s](const Section& x) { return x.label == s.label; });
                if (!known) expected_order.push_back({s.label, {}});
            }
            ASSERT_EQ(out.sections.size(), expected_order.size());
            for (std::size_t i = 0; i < expected_order.size(); ++i) {
                const std::string& label = expected_order[i].label;
                SCOPED_TRACE(label);
                ASSERT_EQ(out.sections[i].label, label);
                const bool in_addition = addition_entries.count(label) > 0;
                if (!in_addition && !*mode) {
                    // Not rebuilt: as it was, less blank and comment lines.
                    EXPECT_EQ(out.sections[i].entries, expected_order[i].entries);
                    continue;
                }
                std::vector<std::string> inputs = in_addition ? addition_entries[label] : std::vector<std::string>{};
                inputs.insert(inputs.end(), expected_order[i].entries.begin(), expected_order[i].entries.end());
                check_rebuilt(inputs, out.sections[i].entries, std::string(mode) == "-d");
            }
        }
    }
}

TEST(MergeProperties, DifferenceOfAFileWithItselfHoldsNoEntries) {
    Bench bench;
    for (int seed = 1; seed <= seeds; ++seed) {
        SCOPED_TRACE(seed);
        Generator g{std::mt19937(seed), false};
        const std::string data = g.file(false, true);
        bench.put("D.DAT", data);
        bench.put("SAME.DAT", data);
        ASSERT_EQ(bench.merge({"-d", "D.DAT", "SAME.DAT", "-oOUT.DAT"}), 0);
        const Layout in = layout_of(data), out = layout_of(bench.get("OUT.DAT"));
        std::vector<std::string> header = in.header;
        header.insert(header.end(), in.header.begin(), in.header.end());
        EXPECT_EQ(out.header, header) << "both headers stay";
        ASSERT_EQ(out.sections.size(), in.sections.size());
        for (std::size_t i = 0; i < in.sections.size(); ++i) {
            EXPECT_EQ(out.sections[i].label, in.sections[i].label);
            EXPECT_TRUE(out.sections[i].entries.empty()) << data;
        }
    }
}

}  // namespace
}  // namespace kalvio::testing
