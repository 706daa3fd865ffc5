// An in-process viewer run over an inline schedule, at a fixed local moment in
// JST-9, capturing the listing's bytes. Paging is off unless a test turns it on.
#pragma once

#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/text_lines.h"
#include "util/captured_out.h"
#include "util/clock.h"
#include "util/scripted_console.h"
#include "viewer/viewer_run.h"

namespace kalvio::testing {

class DayRun {
public:
    DayRun(std::string data, const char* moment, const char* zone = "JST-9")
        : data_(std::move(data)), data_file_(open_data(data_)), reader_(data_file_.get()), run(out_.file(), console) {
        // The prompt goes into the listing's own stream, so a test sees where each
        // pause falls; every prompt is answered with a space.
        console.on_write = [this](std::string_view bytes) { std::fwrite(bytes.data(), 1, bytes.size(), out_.file()); };
        run.data_file = data_file_.get();
        run.data_lines = &reader_;
        run.options.paging = false;
        run.colors = no_colors;
        run.options.no_color = true;
        run.cursor.now = local_moment(moment, zone);
        run.cursor.time = run.cursor.now;
    }
    DayRun(const DayRun&) = delete;
    DayRun& operator=(const DayRun&) = delete;

    void with_colors() {
        run.colors = default_colors;
        run.options.no_color = false;
    }

    std::string output() { return out_.bytes(); }

    std::vector<std::string> output_lines() {
        std::vector<std::string> lines;
        const std::string all = output();
        std::size_t start = 0;
        for (std::size_t nl; (nl = all.find('\n', start)) != std::string::npos; start = nl + 1) {
            lines.push_back(all.substr(start, nl - start));
        }
        return lines;
    }

    ScriptedConsole console{std::vector<int>{}, ' '};

private:
    struct CloseFile {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };
    static std::FILE* open_data(std::string& data) {
        return data.empty() ? std::fopen("/dev/null", "r") : fmemopen(data.data(), data.size(), "r");
    }

    std::string data_;
    std::unique_ptr<std::FILE, CloseFile> data_file_;
    LineReader reader_;
    CapturedOut out_;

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
