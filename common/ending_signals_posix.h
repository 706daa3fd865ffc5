// The signals that end a program, and the handlers that only record one: a program
// that must not be cut short anywhere notices the record (stop_signal.h), cleans up,
// and then ends by the same signal.
#pragma once

#include <csignal>
#include <iterator>

#include "common/stop_signal.h"

namespace kalvio {

// Every signal whose default action ends the program and that can be caught:
// interrupt, quit, hang-up, termination, broken pipe, the timers, the user signals,
// the CPU limit.
inline constexpr int ending_signals[] = {SIGINT,  SIGQUIT, SIGHUP,    SIGTERM, SIGPIPE, SIGALRM,
                                         SIGUSR1, SIGUSR2, SIGVTALRM, SIGPROF, SIGXCPU};
inline constexpr std::size_t ending_signal_count = std::size(ending_signals);

// ending_signals as a set.
sigset_t ending_signal_set();

// Each ending signal is from now on only recorded, the first that comes, in
// pending_stop_signal. A signal that is ignored stays ignored. `handler_mask`, when
// given, is blocked while a handler runs; `saved`, when given, takes the actions replaced, one
// for each of ending_signals, for restore_ending_signals. No SA_RESTART: a write
// blocked on a full pipe returns, so the program gets to notice the signal.
void record_ending_signals(const sigset_t* handler_mask = nullptr, struct sigaction* saved = nullptr);
void restore_ending_signals(const struct sigaction* saved);

// From here on a signal is no longer recorded, and one recorded is forgotten: the
// work it would stop is done. heed_ending_signals() undoes it.
void ignore_ending_signals_from_now();
void heed_ending_signals();

// Ends the program by the recorded signal, if there is one; returns otherwise.
void end_by_recorded_signal();

}  // namespace kalvio
