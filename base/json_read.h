// SPDX-License-Identifier: GPL-3.0-or-later
// Decoding rules shared by every record and message read from JSON (stored
// items, signaling messages, account service answers):
//   - a key that is absent or holds null gives the caller's default;
//   - a value of the wrong JSON type throws JsonDecodeError, which fails the
//     whole decode (callers never fall back field by field);
//   - identifiers read as text accept any scalar (42 -> "42", true -> "true");
//   - lists of strings accept any scalars, each converted to text;
//   - integers accept integers or reals, reals truncated toward zero; a value
//     that does not fit in 64 bits (or is not finite) is a decode error rather
//     than a silently clamped or wrapped number.
// Stateless free functions; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"

namespace vx {

// A JSON value could not be decoded into the expected record or message.
class JsonDecodeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Well-formed JSON text that nests deeper or holds more members than the
// parse allows (JsonLimits).
class JsonLimitError : public JsonDecodeError {
 public:
  using JsonDecodeError::JsonDecodeError;
};

// How deep and how wide a parsed document may be. Text from outside (a
// peer's frame, a request body) is refused while it is being parsed when it
// nests deeper or holds more members than any message of ours can: a deeply
// nested value would be recursed into by everything that copies, prints or
// walks it, and an object with tens of thousands of keys costs quadratic time
// in an order-keeping object.
struct JsonLimits {
  std::size_t maxDepth = 32;             // nested arrays and objects
  std::size_t maxObjectMembers = 1024;   // keys of one object
  std::size_t maxArrayElements = 16384;  // elements of one array
};

// Parses JSON text. Any malformed text (truncated, trailing garbage, invalid
// UTF-8, a number beyond the range of a double) or text beyond the limits
// throws JsonDecodeError, so callers handle one error type instead of the
// JSON library's several.
Json parseJson(std::string_view text, const JsonLimits& limits = JsonLimits{});

// Returns `value` when it is an object; throws JsonDecodeError otherwise.
// `what` names the value in the error text ("contact", "settings", ...).
const Json& requireObject(const Json& value, std::string_view what = "value");

// The value under `key`, or nullptr when the key is absent or holds null.
// Throws JsonDecodeError when `obj` is not an object.
const Json* findValue(const Json& obj, std::string_view key);

// Field readers: `obj` must be an object (else JsonDecodeError); absent or
// null keys give `def`; a wrongly typed value throws JsonDecodeError.
std::string readString(const Json& obj, std::string_view key, std::string def = {});
std::optional<std::string> readOptionalString(const Json& obj, std::string_view key);
std::string readIdText(const Json& obj, std::string_view key, std::string def = {});
std::int64_t readInt(const Json& obj, std::string_view key, std::int64_t def = 0);
std::optional<std::int64_t> readOptionalInt(const Json& obj, std::string_view key);
bool readBool(const Json& obj, std::string_view key, bool def = false);
double readDouble(const Json& obj, std::string_view key, double def = 0.0);
// A flag a peer may send loosely typed: true only when the value is exactly
// JSON true; anything else (absent, null, "yes", 1) is false and no error.
bool readExactlyTrue(const Json& obj, std::string_view key);
// Absent or null gives an empty list; null elements are skipped (they carry
// no text); nested arrays or objects are a decode error.
std::vector<std::string> readStringList(const Json& obj, std::string_view key);
// The object under `key`, or nullptr when absent or null; throws when the
// value is not an object.
const Json* readObject(const Json& obj, std::string_view key);
// The array under `key`, or nullptr when absent or null; throws when the
// value is not an array.
const Json* readArray(const Json& obj, std::string_view key);

// Value converters, for array elements and bare values. `what` names the
// value in the error text.
// Any scalar as text: strings as they are, integers in decimal, integral
// reals of magnitude below 2^53 as integers ("42"), other reals in their
// shortest round-trip form ("1.5", "1e+300"), booleans as "true"/"false".
// Null, arrays and objects throw.
std::string scalarToText(const Json& value, std::string_view what = "value");
std::int64_t toInt64(const Json& value, std::string_view what = "value");

}  // namespace vx
