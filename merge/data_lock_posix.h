// The lock that keeps the data file one run's alone.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

namespace kalvio {

// The data file held for this run alone, so that two runs on one file never lose
// each other's change. The lock is on the file itself, so nothing is made beside it;
// a run that waited finds the file its predecessor put in place and takes that one.
class DataLock {
public:
    DataLock() = default;
    DataLock(const DataLock&) = delete;
    DataLock& operator=(const DataLock&) = delete;
    ~DataLock() { release(); }

    enum class Held {
        held,         // the file is this run's; reader() reads it
        not_regular,  // no regular file (or none that opens): nothing to hold
        stopped,      // a signal came while waiting
    };
    // Takes the file `path` names; `on_wait` is called once when another run holds it.
    Held hold(const std::string& path, const std::function<void()>& on_wait);
    // The held file opened for reading (its own descriptor); nullptr on failure.
    std::FILE* reader() const;
    void release();

private:
    int fd_ = -1;
};

}  // namespace kalvio
