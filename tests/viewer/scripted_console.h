// A console for in-process tests: records what is written and hands out keys from
// a script; after the script, every read finds the input at its end.
#pragma once

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "viewer/console.h"
#include "viewer/viewer_run.h"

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

// Standard output captured in memory, as the bytes the run wrote.
class CapturedOut {
public:
    CapturedOut() : file_(open_memstream(&data_, &size_)) {}
    ~CapturedOut() {
        std::fclose(file_);
        std::free(data_);
    }
    CapturedOut(const CapturedOut&) = delete;
    CapturedOut& operator=(const CapturedOut&) = delete;

    std::FILE* file() const { return file_; }
    std::string bytes() {
        std::fflush(file_);
        return std::string(data_, size_);
    }

    // What has been flushed so far, without flushing.
    std::string flushed() const { return data_ ? std::string(data_, size_) : std::string(); }

private:
    char* data_ = nullptr;
    std::size_t size_ = 0;
    std::FILE* file_;
};

}  // namespace kalvio::testing
