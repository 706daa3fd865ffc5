// Output captured in memory: a stream that a run writes to and the bytes it wrote.
#pragma once

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace kalvio::testing {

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
