// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/json_read.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

namespace vx {
namespace {

std::string quoted(std::string_view key) {
  std::string s = "\"";
  s.append(key);
  s += '"';
  return s;
}

// Being noreturn lets the switches in scalarToText and toInt64 end in a call to it without a
// return value.
[[noreturn]] void wrongType(std::string_view what, std::string_view expected, const Json& got) {
  std::string msg(what);
  msg += ": expected ";
  msg.append(expected);
  msg += ", got ";
  msg += got.type_name();
  throw JsonDecodeError(msg);
}

}  // namespace

Json parseJson(std::string_view text, const JsonLimits& limits) {
  // Containers open on the way down, each with its kind and member count;
  // the parser calls back before it builds anything, so an excess stops it
  // early instead of after the whole value exists.
  struct Open {
    bool array;
    std::size_t members;
  };
  std::vector<Open> open;
  // Needs an open container: a key event comes only inside an object, and the other callers test
  // for an enclosing array first.
  auto countMember = [&] {
    Open& top = open.back();
    // The count is raised before the test, so exactly the limit passes: with the default of 1024
    // the 1025th key throws. A repeated key counts each time.
    if (++top.members > (top.array ? limits.maxArrayElements : limits.maxObjectMembers))
      throw JsonLimitError(top.array ? "JSON array has too many elements" : "JSON object has too many members");
  };
  Json::parser_callback_t watch = [&](int, Json::parse_event_t event, Json&) {
    using E = Json::parse_event_t;
    switch (event) {
      case E::object_start:
      case E::array_start:
        // A container inside an array is also one of its elements and is counted there before its
        // own entry is pushed; inside an object its key has already counted it. For [[1],2] the
        // outer array reaches 2 and the inner one 1.
        if (!open.empty() && open.back().array) countMember();
        // Tested before the push, so with a limit of 32 the 33rd nested container is the one
        // refused.
        if (open.size() >= limits.maxDepth) throw JsonLimitError("JSON nested too deeply");
        open.push_back(Open{event == E::array_start, 0});
        break;
      case E::key:
        countMember();
        break;
      case E::value:
        if (!open.empty() && open.back().array) countMember();
        break;
      case E::object_end:
      case E::array_end:
        if (!open.empty()) open.pop_back();
        break;
    }
    // Returning false would make the parser discard the value, so the callback stops a parse only
    // by throwing.
    return true;
  };
  // The library's own messages quote the input near the fault; they are left
  // out because the text may be a secret (stored keys, tokens).
  try {
    // A JsonLimitError from the callback is not a Json::exception, so it passes both handlers and
    // keeps its type.
    return Json::parse(text, watch);
  } catch (const Json::parse_error& e) {
    throw JsonDecodeError("malformed JSON at byte " + std::to_string(e.byte));
  } catch (const Json::exception& e) {
    // Takes the library's errors that are not parse errors, such as a number too large for a
    // double; parse_error derives from the same base and so has to be caught first.
    throw JsonDecodeError("malformed JSON (error " + std::to_string(e.id) + ")");
  }
}

const Json& requireObject(const Json& value, std::string_view what) {
  if (!value.is_object()) wrongType(what, "object", value);
  return value;
}

const Json* findValue(const Json& obj, std::string_view key) {
  requireObject(obj, "record");
  auto it = obj.find(std::string(key));
  if (it == obj.end() || it->is_null()) return nullptr;
  return &*it;
}

std::string readString(const Json& obj, std::string_view key, std::string def) {
  auto v = readOptionalString(obj, key);
  return v ? std::move(*v) : std::move(def);
}

std::optional<std::string> readOptionalString(const Json& obj, std::string_view key) {
  const Json* v = findValue(obj, key);
  if (!v) return std::nullopt;
  if (!v->is_string()) wrongType(quoted(key), "string", *v);
  return v->get<std::string>();
}

std::string readIdText(const Json& obj, std::string_view key, std::string def) {
  const Json* v = findValue(obj, key);
  if (!v) return def;
  return scalarToText(*v, quoted(key));
}

std::int64_t readInt(const Json& obj, std::string_view key, std::int64_t def) {
  auto v = readOptionalInt(obj, key);
  return v ? *v : def;
}

std::optional<std::int64_t> readOptionalInt(const Json& obj, std::string_view key) {
  const Json* v = findValue(obj, key);
  if (!v) return std::nullopt;
  return toInt64(*v, quoted(key));
}

bool readBool(const Json& obj, std::string_view key, bool def) {
  const Json* v = findValue(obj, key);
  if (!v) return def;
  if (!v->is_boolean()) wrongType(quoted(key), "boolean", *v);
  return v->get<bool>();
}

// Lenient about the value only: findValue still throws when obj itself is not an object.
bool readExactlyTrue(const Json& obj, std::string_view key) {
  const Json* v = findValue(obj, key);
  return v && v->is_boolean() && v->get<bool>();
}

double readDouble(const Json& obj, std::string_view key, double def) {
  const Json* v = findValue(obj, key);
  if (!v) return def;
  if (!v->is_number()) wrongType(quoted(key), "number", *v);
  return v->get<double>();
}

std::vector<std::string> readStringList(const Json& obj, std::string_view key) {
  std::vector<std::string> out;
  const Json* list = readArray(obj, key);
  if (!list) return out;
  out.reserve(list->size());
  const std::string what = quoted(key) + " element";
  for (const Json& e : *list) {
    // The result can be shorter than the array, so positions need not match: ["a", null, 7] gives
    // "a", "7".
    if (e.is_null()) continue;
    out.push_back(scalarToText(e, what));
  }
  return out;
}

const Json* readObject(const Json& obj, std::string_view key) {
  const Json* v = findValue(obj, key);
  if (v && !v->is_object()) wrongType(quoted(key), "object", *v);
  return v;
}

const Json* readArray(const Json& obj, std::string_view key) {
  const Json* v = findValue(obj, key);
  if (v && !v->is_array()) wrongType(quoted(key), "array", *v);
  return v;
}

std::string scalarToText(const Json& value, std::string_view what) {
  switch (value.type()) {
    case Json::value_t::string:
      return value.get<std::string>();
    case Json::value_t::boolean:
      return value.get<bool>() ? "true" : "false";
    case Json::value_t::number_integer:
      return std::to_string(value.get<std::int64_t>());
    case Json::value_t::number_unsigned:
      return std::to_string(value.get<std::uint64_t>());
    case Json::value_t::number_float: {
      // Identifiers sent as reals (42.0) read as the integer they denote;
      // beyond 2^53 a real no longer names one integer, so keep its text.
      const double d = value.get<double>();
      constexpr double kExact = 9007199254740992.0;  // 2^53
      // 2^53 itself is left out because 2^53 + 1 rounds to the same double. The magnitude test
      // also keeps the cast below within range.
      if (std::isfinite(d) && std::trunc(d) == d && std::fabs(d) < kExact) {
        return std::to_string(static_cast<std::int64_t>(d));
      }
      return value.dump();
    }
    default:
      wrongType(what, "scalar", value);
  }
}

std::int64_t toInt64(const Json& value, std::string_view what) {
  switch (value.type()) {
    case Json::value_t::number_integer:
      return value.get<std::int64_t>();
    case Json::value_t::number_unsigned: {
      const auto u = value.get<std::uint64_t>();
      // The parser stores non-negative integers as unsigned, so a plain 42 takes this branch too;
      // only values from 2^63 up are refused, which the cast would turn negative.
      if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        throw JsonDecodeError(std::string(what) + ": integer out of range");
      }
      return static_cast<std::int64_t>(u);
    }
    case Json::value_t::number_float: {
      const double t = std::trunc(value.get<double>());
      // [-2^63, 2^63): the exact bounds of int64 as doubles; NaN fails both.
      constexpr double kLimit = 9223372036854775808.0;
      // Must come before the cast, which is undefined for a double outside the range. -2.9 has
      // become -2 and passes, while 2^63 is refused.
      if (!(t >= -kLimit && t < kLimit)) {
        throw JsonDecodeError(std::string(what) + ": number out of integer range");
      }
      return static_cast<std::int64_t>(t);
    }
    default:
      wrongType(what, "number", value);
  }
}

}  // namespace vx
