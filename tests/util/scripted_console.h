// A console for in-process tests: records what is written and hands out keys from
// a script; after the script, every read gets `then` (by default: the input is at
// its end).
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "viewer/console.h"

namespace kalvio::testing {

class ScriptedConsole : public Console {
public:
    explicit ScriptedConsole(std::vector<int> keys = {}, int then = Console::no_key)
        : keys_(std::move(keys)), then_(then) {}

    void write(std::string_view bytes) override {
        written += bytes;
        if (on_write) on_write(bytes);
    }
    int read_key() override {
        ++reads;
        return next_ < keys_.size() ? keys_[next_++] : then_;
    }

    std::string written;
    int reads = 0;
    std::function<void(std::string_view)> on_write;

private:
    std::vector<int> keys_;
    int then_;
    std::size_t next_ = 0;
};

}  // namespace kalvio::testing
