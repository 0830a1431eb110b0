// SPDX-License-Identifier: GPL-3.0-or-later
// Values that cross a native channel between the app and the shell: null,
// bool, 64-bit integer, double, UTF-8 text, bytes, list and text-keyed map.
// Values are plain data: copying one copies everything, so neither side ever
// keeps a reference into the other. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace vx::rt {

class Value;
using List = std::vector<Value>;
using Map = std::map<std::string, Value>;
using Bytes = std::vector<std::uint8_t>;

class Value {
 public:
  using Storage = std::variant<std::monostate, bool, std::int64_t, double, std::string, Bytes, List, Map>;

  Value() = default;
  Value(std::nullptr_t) {}
  Value(bool b) : v_(b) {}
  Value(int i) : v_(static_cast<std::int64_t>(i)) {}
  Value(std::int64_t i) : v_(i) {}
  Value(double d) : v_(d) {}
  Value(const char* s) : v_(std::string(s)) {}
  Value(std::string s) : v_(std::move(s)) {}
  Value(Bytes b) : v_(std::move(b)) {}
  Value(List l) : v_(std::move(l)) {}
  Value(Map m) : v_(std::move(m)) {}

  bool isNull() const { return std::holds_alternative<std::monostate>(v_); }
  bool isBool() const { return std::holds_alternative<bool>(v_); }
  bool isInt() const { return std::holds_alternative<std::int64_t>(v_); }
  bool isString() const { return std::holds_alternative<std::string>(v_); }
  bool isBytes() const { return std::holds_alternative<Bytes>(v_); }
  bool isList() const { return std::holds_alternative<List>(v_); }
  bool isMap() const { return std::holds_alternative<Map>(v_); }

  // Typed access; nullptr when the value holds another type.
  const bool* asBool() const { return std::get_if<bool>(&v_); }
  const std::int64_t* asInt() const { return std::get_if<std::int64_t>(&v_); }
  const double* asDouble() const { return std::get_if<double>(&v_); }
  const std::string* asString() const { return std::get_if<std::string>(&v_); }
  const Bytes* asBytes() const { return std::get_if<Bytes>(&v_); }
  const List* asList() const { return std::get_if<List>(&v_); }
  const Map* asMap() const { return std::get_if<Map>(&v_); }

  // A map entry, or nullptr when this is not a map or the key is absent.
  const Value* find(const std::string& key) const {
    auto* m = asMap();
    if (!m) return nullptr;
    auto it = m->find(key);
    return it == m->end() ? nullptr : &it->second;
  }
  // A number as double (integers convert), or nullopt.
  std::optional<double> number() const {
    if (auto* i = asInt()) return static_cast<double>(*i);
    if (auto* d = asDouble()) return *d;
    return std::nullopt;
  }

  const Storage& storage() const { return v_; }
  bool operator==(const Value& o) const { return v_ == o.v_; }

 private:
  Storage v_;
};

// The answer to a method call. NoHandler is the answer of a channel nobody
// listens on; callers on the app side turn it into their "no answer" value.
struct MethodResult {
  enum class Kind { Success, Error, NotImplemented, NoHandler };
  Kind kind = Kind::Success;
  Value value;          // Success
  std::string code;     // Error
  std::string message;  // Error
  Value details;        // Error

  static MethodResult success(Value v = {}) { return {Kind::Success, std::move(v), {}, {}, {}}; }
  static MethodResult error(std::string code, std::string message = {}, Value details = {}) {
    return {Kind::Error, {}, std::move(code), std::move(message), std::move(details)};
  }
  static MethodResult notImplemented() { return {Kind::NotImplemented, {}, {}, {}, {}}; }
  static MethodResult noHandler() { return {Kind::NoHandler, {}, {}, {}, {}}; }
  bool ok() const { return kind == Kind::Success; }
};

using Reply = std::function<void(MethodResult)>;
// Handles one call; must call reply exactly once, now or later.
using MethodHandler = std::function<void(const std::string& method, const Value& args, Reply reply)>;

}  // namespace vx::rt
