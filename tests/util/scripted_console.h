// A console for in-process tests: records what is written and hands out keys from
// a script; after the script, every read finds the input at its end.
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
    explicit ScriptedConsole(std::vector<int> keys = {}) : keys_(std::move(keys)) {}

    void write(std::string_view bytes) override {
        written += bytes;
        if (on_write) on_write(bytes);
    }
    int read_key() override {
        ++reads;
        return next_ < keys_.size() ? keys_[next_++] : Console::no_key;
    }

    std::string written;
    int reads = 0;
    std::function<void(std::string_view)> on_write;

private:
    std::vector<int> keys_;
    std::size_t next_ = 0;
};

}  // namespace kalvio::testing
