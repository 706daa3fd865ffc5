// Running the built kvmerge in a scratch folder of its own, with its TEMP in a
// folder of its own, and looking at every file both hold afterwards.
#pragma once

#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/version.h"
#include "util/run_program.h"

namespace kalvio::testing {

// The text with every line end as CR LF, as kvmerge writes its files.
inline std::string dos(std::string_view text) {
    std::string s;
    for (char c : text) {
        if (c == '\n') s += '\r';
        s += c;
    }
    return s;
}

using FileMap = std::map<std::string, std::string>;

// Every file directly in `dir`, by name; a folder shows as "<dir>", a link as "<link>".
inline FileMap files_in(const std::string& dir, std::string_view skip = {}) {
    FileMap files;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        if (name == skip) continue;
        if (entry.is_symlink()) {
            files[name] = "<link>";
        } else if (entry.is_directory()) {
            files[name] = "<dir>";
        } else {
            std::ifstream f(entry.path(), std::ios::binary);
            files[name].assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
        }
    }
    return files;
}

struct MergeOutcome {
    RunResult run;
    FileMap files;      // the working folder afterwards (the program's link left out)
    FileMap temp_left;  // whatever stayed in TEMP
};

// A working folder with the given files and a link ./kvmerge to the built program,
// so its default data file is ./KALVIO.DAT; TEMP is a fresh folder beside it.
class MergeBench {
public:
    MergeBench() {
        std::filesystem::create_directory(work());
        std::filesystem::create_directory(temp());
        std::filesystem::create_symlink(std::filesystem::absolute(kvmerge_binary()), work() + "/kvmerge");
    }
    std::string work() const { return scratch_.file("work"); }
    std::string temp() const { return scratch_.file("temp"); }
    std::string file(const std::string& name) const { return work() + "/" + name; }
    void put(const std::string& name, const std::string& bytes) const { scratch_.write("work/" + name, bytes); }
    std::string get(const std::string& name) const { return scratch_.read("work/" + name); }
    FileMap files() const { return files_in(work(), "kvmerge"); }

    RunRequest request(const std::vector<std::string>& args, std::vector<std::string> env = {}) const {
        RunRequest r;
        r.program = "./kvmerge";
        r.args = args;
        r.cwd = work();
        // An entry of `env` replaces the default of the same name.
        std::map<std::string, std::string> vars = {{"LC_ALL", "C"}, {"PATH", "/usr/bin:/bin"}, {"TEMP", temp()}};
        for (const auto& e : env) {
            const auto eq = e.find('=');
            vars[e.substr(0, eq)] = eq == std::string::npos ? "" : e.substr(eq + 1);
        }
        for (const auto& [name, value] : vars) r.env.push_back(name + "=" + value);
        return r;
    }

    MergeOutcome run(const std::vector<std::string>& args, std::vector<std::string> env = {}) const {
        MergeOutcome o;
        o.run = run_program(request(args, std::move(env)));
        o.files = files();
        o.temp_left = files_in(temp());
        return o;
    }

private:
    ScratchDir scratch_;
};

// What every run prints first.
inline const std::string merge_head =
    "ぽこのカルビオ データ追加ユーティリティ Version " KVMERGE_VERSION "\n"
    "Linux 版: Kalvio プロジェクト\n";

// The usage screen, naming `default_data` as the data file used when none is named.
inline std::string merge_usage_naming(const std::string& default_data) {
    return "\n使い方: KvMerge [option] [データファイル] <追加ファイル>\n\n"
           "  用途: ぽこのカルビオ用データの追加を行います。\n"
           "        [データファイル]   (省略時:" + default_data + ")\n"
           "option: -? -h 簡単な説明を表示します\n"
           "        -f<データファイル> (追加ファイルを指定しない時)\n"
           "        -o<出力ファイル>   (省略時:データファイルを上書き)\n"
           "        -s すべてのデータをソートする (省略時:追加・変更するラベルのみソート)\n"
           "        -d 2つのファイルの差分を出力します (必須:-o)\n"
           "\n注意: テンポラリファイルを環境変数 TEMP、TMP または TMPDIR のディレクトリに作成します。\n"
           "      テンポラリファイルのサイズは元のファイルの何倍にもなりますので注意。\n"
           "      また、最初のラベル以降のコメント・空行は削除されます。\n";
}

// The usage screen of a MergeBench run: the program is ./kvmerge, and neither HOME
// nor XDG_DATA_HOME is set.
inline const std::string merge_usage = merge_usage_naming("./KALVIO.DAT");

// The quicksort of kvmerge's label rebuild, written out from its description: the
// pivot is the middle place's entry, the smaller part nests. `compare(x, y)` orders
// entries x and y by sign; it is called in the sort's own order, so a comparison
// that decides as it goes (an adversary) sees what the real sort would ask.
template <class Compare>
void model_label_sort(std::vector<int>& order, Compare compare) {
    auto at = [&](int k) { return order[static_cast<std::size_t>(k)]; };
    std::function<void(int, int)> sort = [&](int lo, int hi) {
        do {
            const int pivot = at((lo + hi) / 2);
            int i = lo, j = hi;
            for (;;) {
                while (compare(at(i), pivot) < 0) ++i;
                while (compare(at(j), pivot) > 0) --j;
                if (j < i) break;
                std::swap(order[static_cast<std::size_t>(i)], order[static_cast<std::size_t>(j)]);
                if (--j < ++i) break;
            }
            if (j - lo < hi - i) {
                if (lo < j) sort(lo, j);
                lo = i;
            } else {
                if (i < hi) sort(i, hi);
                hi = j;
            }
        } while (lo < hi);
    };
    if (!order.empty()) sort(0, static_cast<int>(order.size()) - 1);
}

}  // namespace kalvio::testing
