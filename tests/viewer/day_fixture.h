// An in-process viewer run over an inline schedule, at a fixed local moment in
// JST-9, capturing the listing's bytes. Paging is off unless a test turns it on.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "common/text_lines.h"
#include "util/clock.h"
#include "viewer/viewer_run.h"

namespace kalvio::testing {

// Writes the prompt into the listing's own stream, so a test sees where each pause
// falls, and answers every prompt with a space.
struct InlineConsole : Console {
    std::FILE* out = nullptr;
    void write(std::string_view bytes) override { std::fwrite(bytes.data(), 1, bytes.size(), out); }
    int read_key() override { return ' '; }
};

class DayRun {
public:
    DayRun(std::string data, const char* moment, const char* zone = "JST-9")
        : data_(std::move(data)), run(nullptr, console) {
        data_file_ = data_.empty() ? std::fopen("/dev/null", "r")
                                   : fmemopen(data_.data(), data_.size(), "r");
        reader_ = new LineReader(data_file_);
        out_ = open_memstream(&out_bytes_, &out_size_);
        run.out = out_;
        console.out = out_;
        run.data_file = data_file_;
        run.data_lines = reader_;
        run.options.paging = false;
        run.colors = no_colors;
        run.options.no_color = true;
        run.cursor.now = local_moment(moment, zone);
        run.cursor.time = run.cursor.now;
    }
    ~DayRun() {
        std::fclose(out_);
        std::free(out_bytes_);
        delete reader_;
        std::fclose(data_file_);
    }
    DayRun(const DayRun&) = delete;
    DayRun& operator=(const DayRun&) = delete;

    void with_colors() {
        run.colors = default_colors;
        run.options.no_color = false;
    }

    std::string output() {
        std::fflush(out_);
        return std::string(out_bytes_, out_size_);
    }

    std::vector<std::string> output_lines() {
        std::vector<std::string> lines;
        const std::string all = output();
        std::size_t start = 0;
        for (std::size_t nl; (nl = all.find('\n', start)) != std::string::npos; start = nl + 1) {
            lines.push_back(all.substr(start, nl - start));
        }
        return lines;
    }

    InlineConsole console;

private:
    std::string data_;
    std::FILE* data_file_ = nullptr;
    LineReader* reader_ = nullptr;
    std::FILE* out_ = nullptr;
    char* out_bytes_ = nullptr;
    std::size_t out_size_ = 0;

public:
    ViewerRun run;
};

// The text of an entry line without colours: what stands after the indent, blanks
// of the padding dropped.
inline std::string entry_text(const std::string& line) {
    std::string text = line.substr(8);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

}  // namespace kalvio::testing
