// SPDX-License-Identifier: GPL-3.0-or-later
// Error types raised by the async core. They travel through Task and are
// rethrown at co_await like any other exception.
#pragma once

#include <stdexcept>
#include <string>

namespace vx {

// A time limit ran out before the awaited result arrived.
class TimeoutError : public std::runtime_error {
 public:
  explicit TimeoutError(const std::string& what = "timed out") : std::runtime_error(what) {}
};

// The owner cancelled the operation (usually from dispose()).
class CancelledError : public std::runtime_error {
 public:
  explicit CancelledError(const std::string& what = "cancelled") : std::runtime_error(what) {}
};

// Every Completer of a pending result was destroyed without completing it:
// the waiters are woken with this instead of hanging forever.
class BrokenPromise : public std::runtime_error {
 public:
  BrokenPromise() : std::runtime_error("completer abandoned") {}
};

}  // namespace vx
