#include "common/ending_signals_posix.h"

namespace kalvio {

namespace {

// Set once the work a signal would stop is done: from then on a signal changes nothing.
volatile std::sig_atomic_t signals_ignored = 0;

extern "C" void record_signal(int sig) {
    if (pending_stop_signal == 0 && signals_ignored == 0) pending_stop_signal = sig;
}

}  // namespace

sigset_t ending_signal_set() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : ending_signals) sigaddset(&set, sig);
    return set;
}

void record_ending_signals(const sigset_t* handler_mask, struct sigaction* saved) {
    for (std::size_t i = 0; i < ending_signal_count; ++i) {
        struct sigaction old {};
        if (sigaction(ending_signals[i], nullptr, &old) != 0) continue;
        if (saved) saved[i] = old;
        if (old.sa_handler == SIG_IGN) continue;
        struct sigaction action {};
        action.sa_handler = record_signal;
        if (handler_mask) {
            action.sa_mask = *handler_mask;
        } else {
            sigemptyset(&action.sa_mask);
        }
        action.sa_flags = 0;
        sigaction(ending_signals[i], &action, nullptr);
    }
}

void restore_ending_signals(const struct sigaction* saved) {
    for (std::size_t i = 0; i < ending_signal_count; ++i) sigaction(ending_signals[i], &saved[i], nullptr);
}

void ignore_ending_signals_from_now() {
    signals_ignored = 1;
    pending_stop_signal = 0;
}

void heed_ending_signals() { signals_ignored = 0; }

void end_by_recorded_signal() {
    const int sig = pending_stop_signal;
    if (sig == 0) return;
    std::signal(sig, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(sig);
}

}  // namespace kalvio
