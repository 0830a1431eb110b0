// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/input_args.h"

#include <cmath>
#include <limits>

namespace vx::shell {
namespace {

template <typename Int>
Int truncateClamped(double d) {
  // Converting a double outside the target range is undefined behaviour in
  // C++: clamp first (the bounds below are exactly representable as doubles).
  constexpr double lo = static_cast<double>(std::numeric_limits<Int>::min());
  // The 64-bit maximum has no exact double, so the bound is derived from the minimum. For 32 bits
  // it is 2147483648.0, and t must stay below it.
  constexpr double hi = -lo;  // 2^(bits-1), one past the maximum
  double t = std::trunc(d);
  if (t < lo) return std::numeric_limits<Int>::min();
  if (t >= hi) return std::numeric_limits<Int>::max();
  return static_cast<Int>(t);
}

}  // namespace

double InputArgs::number(const std::string& key) const {
  const rt::Value* v = args_.find(key);
  if (!v) return 0;
  auto n = v->number();
  if (!n || !std::isfinite(*n)) return 0;
  return *n;
}

std::int64_t InputArgs::integer(const std::string& key) const { return truncateClamped<std::int64_t>(number(key)); }

std::int32_t InputArgs::integer32(const std::string& key) const { return truncateClamped<std::int32_t>(number(key)); }

std::string InputArgs::string(const std::string& key) const {
  const rt::Value* v = args_.find(key);
  if (!v) return {};
  const std::string* s = v->asString();
  return s ? *s : std::string();
}

bool InputArgs::flag(const std::string& key) const {
  const rt::Value* v = args_.find(key);
  if (!v) return false;
  const bool* b = v->asBool();
  return b && *b;
}

std::vector<std::string> InputArgs::strings(const std::string& key) const {
  std::vector<std::string> out;
  const rt::Value* v = args_.find(key);
  const rt::List* list = v ? v->asList() : nullptr;
  if (!list) return out;
  // Elements of other types are skipped, so the result can be shorter than the list.
  for (const rt::Value& e : *list)
    if (const std::string* s = e.asString()) out.push_back(*s);
  return out;
}

}  // namespace vx::shell
