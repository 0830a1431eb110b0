// SPDX-License-Identifier: GPL-3.0-or-later
// Reads the argument of an input-channel call. Arguments are read only when
// the call's argument is a map; a missing key or a value of another type gives
// the default. Numbers that are not finite read as the default too, and
// integers are clamped to their range, so that no later conversion is
// undefined. Main thread, like every call of the channel.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/channel_value.h"

namespace vx::shell {

class InputArgs {
 public:
  explicit InputArgs(const rt::Value& args) : args_(args) {}

  // An integer or a floating-point value, as a double; 0 otherwise.
  double number(const std::string& key) const;
  // A number truncated toward zero; 0 otherwise.
  std::int64_t integer(const std::string& key) const;
  std::int32_t integer32(const std::string& key) const;
  // A string; "" otherwise.
  std::string string(const std::string& key) const;
  // A bool; false otherwise.
  bool flag(const std::string& key) const;
  // The string elements of a list; empty otherwise.
  std::vector<std::string> strings(const std::string& key) const;

 private:
  const rt::Value& args_;
};

}  // namespace vx::shell
