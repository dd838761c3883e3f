// What the end-to-end tests read about a running program from outside:
// whether its main thread sits waiting for a key, on top of what /proc says
// of any process (driver/proc_walker), and the bytes to feed it that a file
// could throw at a terminal. The tmux side lives in tmux_driver; the rule
// the bytes it wrote must keep to, in support/output_rule.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/tmux_driver.hpp"
#include "support/output_rule.hpp"

namespace loramenu::testing {

// Voluntary context switches of the main thread: it goes up each time the
// thread blocks, so a change after a key says the key was taken.
long main_thread_switches(pid_t pid);
// The main thread sleeps in a poll (the key reader's wait) and stays there
// across two looks: the program waits for input and has drawn. The poll
// is seen in the thread's current system call where /proc shows it (that
// needs the right to trace the process), else in the kernel function it
// sleeps in; where neither can be read, any sleep with no run time and no
// switch between the two looks counts.
::testing::AssertionResult wait_until_waiting(pid_t pid, Timeout timeout = default_timeout);
// After a key: the main thread has woken (its switch count moved past
// `switches`) and waits again.
::testing::AssertionResult wait_until_waiting_again(pid_t pid, long switches,
                                                    Timeout timeout = default_timeout);

// The process reaches the state /proc gives as `state` ('T' stopped, 'S'
// sleeping, ...).
::testing::AssertionResult wait_for_state(pid_t pid, char state, Timeout timeout = default_timeout);

// What the wait is read from, best first. The probes take the best that
// /proc gives them; a test can force a lesser one to show that it works,
// and LORAMENU_E2E_WAIT_READING (system-call, kernel-function, sleep-only)
// forces one on a whole run; std::nullopt goes back to the run's own choice.
enum class WaitReading { SystemCall, KernelFunction, SleepOnly };
void force_wait_reading(std::optional<WaitReading> reading);

// Terminal-answered sequences, OSC strings, charset switches, C1 controls
// in both encodings, unterminated strings and oversized parameters: what a
// file could throw at a terminal.
std::string hostile_bytes();
// Every byte value once in ascending order, Ctrl-Z last, then text that must
// never be read because Ctrl-Z ends the data.
std::string every_byte();
// Bytes from a fixed-seed generator, Ctrl-Z excluded so the whole of it is read.
std::string random_bytes(std::size_t size, std::uint32_t seed);

}  // namespace loramenu::testing
