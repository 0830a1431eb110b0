// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/services/desktop/input_injector.h"

#include <utility>

#include "base/json_read.h"
#include "base/log.h"

namespace vx {
namespace {

// The channel's value in JSON form, so that screens decode with the same
// rules as everywhere else (defaults for absent keys, errors for wrong types).
Json toJson(const rt::Value& v) {
  // The kinds are tested in turn and the first match decides. Whatever passes all these tests is
  // taken to be a map, so a new kind of value needs its own test before the end.
  if (v.isNull()) return nullptr;
  if (auto* b = v.asBool()) return *b;
  if (auto* i = v.asInt()) return *i;
  if (auto* d = v.asDouble()) return *d;
  if (auto* s = v.asString()) return *s;
  if (auto* bytes = v.asBytes()) return Json::binary(*bytes);
  if (auto* list = v.asList()) {
    Json out = Json::array();
    // Nested lists and maps are converted by recursion, so an entry keeps its full structure.
    for (const rt::Value& e : *list) out.push_back(toJson(e));
    return out;
  }
  Json out = Json::object();
  for (const auto& [key, value] : *v.asMap()) out[key] = toJson(value);
  return out;
}

[[noreturn]] void wrongType(const std::string& what) {
  throw JsonDecodeError("input channel: unexpected answer for " + what);
}

// A bool entry of a map: absent or null gives false; another type is an error.
bool optionalBool(const rt::Value& map, const std::string& key) {
  // An absent key and an explicit null are treated alike, so a shell that does not know a
  // permission reports it as not granted.
  const rt::Value* v = map.find(key);
  if (!v || v->isNull()) return false;
  if (!v->isBool()) wrongType("permissions \"" + key + "\"");
  return *v->asBool();
}

}  // namespace

InputInjector::InputInjector(std::shared_ptr<NativeChannel> channel) : channel_(std::move(channel)) {}

// Without a channel the answer is null at once. An exception thrown by the channel call itself is
// not caught here and reaches the awaiting caller.
Task<rt::Value> InputInjector::invoke(std::string method, rt::Value args) {
  auto channel = channel_;  // the frame keeps the channel alive across the wait
  if (!channel) co_return rt::Value();
  rt::MethodResult r = co_await channel->invoke(method, std::move(args));
  switch (r.kind) {
    case rt::MethodResult::Kind::Success:
      co_return std::move(r.value);
    case rt::MethodResult::Kind::Error:
      // Only an error answer is logged. A method that is not implemented or has no handler is an
      // expected condition and gives null quietly.
      log("input channel " + method + " failed: " + r.code + " " + r.message);
      co_return rt::Value();
    case rt::MethodResult::Kind::NotImplemented:
    case rt::MethodResult::Kind::NoHandler:
      co_return rt::Value();
  }
  co_return rt::Value();
}

namespace {

// The typed operations build their argument maps outside any coroutine (GCC 12
// miscompiles braced maps of string literals inside one) and hand the eager
// call to a small coroutine that waits for it and converts the answer.

Task<void> discard(Task<rt::Value> call) { co_await std::move(call); }

// Null gives an empty list. One entry that is not a map fails the whole call, so a caller does not
// receive a partial list.
Task<std::vector<ScreenInfo>> toScreens(Task<rt::Value> call) {
  rt::Value answer = co_await std::move(call);
  std::vector<ScreenInfo> screens;
  if (answer.isNull()) co_return screens;
  if (!answer.isList()) wrongType("listScreens");
  for (const rt::Value& entry : *answer.asList()) {
    if (!entry.isMap()) wrongType("listScreens entry");
    screens.push_back(ScreenInfo::fromJson(toJson(entry)));
  }
  co_return screens;
}

// Null becomes an absent value, while an answer of zero bytes stays present and empty.
Task<std::optional<rt::Bytes>> toBytes(Task<rt::Value> call) {
  rt::Value answer = co_await std::move(call);
  if (answer.isNull()) co_return std::nullopt;
  if (!answer.isBytes()) wrongType("screenshot");
  co_return *answer.asBytes();
}

// Only the outer type is checked here; the entries of the map are handed on as the shell sent
// them.
Task<std::optional<rt::Map>> toMap(Task<rt::Value> call) {
  rt::Value answer = co_await std::move(call);
  if (answer.isNull()) co_return std::nullopt;
  if (!answer.isMap()) wrongType("cursorImage");
  co_return *answer.asMap();
}

Task<std::optional<std::string>> toText(Task<rt::Value> call) {
  rt::Value answer = co_await std::move(call);
  if (answer.isNull()) co_return std::nullopt;
  if (!answer.isString()) wrongType("machineId");
  co_return *answer.asString();
}

// A null answer returns the default status with queried not set here, which lets a caller tell "no
// answer" from "answered, nothing granted".
Task<PermissionStatus> toPermissions(Task<rt::Value> call) {
  rt::Value answer = co_await std::move(call);
  PermissionStatus status;
  if (answer.isNull()) co_return status;
  if (!answer.isMap()) wrongType("permissions");
  status.screenCapture = optionalBool(answer, "screenCapture");
  status.accessibility = optionalBool(answer, "accessibility");
  // Read for their type only: they do not enter the status.
  optionalBool(answer, "overlay");
  optionalBool(answer, "notifications");
  // Reached only after all four entries passed their type check, since a wrong type throws before
  // this.
  status.queried = true;
  co_return status;
}

}  // namespace

Task<std::vector<ScreenInfo>> InputInjector::listScreens() { return toScreens(invoke("listScreens")); }

Task<void> InputInjector::selectScreen(std::int64_t index) {
  return discard(invoke("selectScreen", rt::Map{{"index", index}}));
}

Task<void> InputInjector::mouseMove(double x, double y) {
  return discard(invoke("mouseMove", rt::Map{{"x", x}, {"y", y}}));
}

// The button travels as its protocol name rather than its enum number, so the shell must know the
// same names.
Task<void> InputInjector::mouseButton(MouseButton button, bool down, double x, double y) {
  return discard(
      invoke("mouseButton", rt::Map{{"x", x}, {"y", y}, {"button", std::string(toName(button))}, {"down", down}}));
}

Task<void> InputInjector::wheel(double x, double y, double dx, double dy) {
  return discard(invoke("wheel", rt::Map{{"x", x}, {"y", y}, {"dx", dx}, {"dy", dy}}));
}

// All four keys are sent each time. With no text and no modifiers, code 4 pressed gives code 4,
// text null, an empty mods list and down true.
Task<void> InputInjector::key(std::int64_t code, std::optional<std::string> text, std::vector<std::string> mods,
                              bool down) {
  rt::List modList(mods.begin(), mods.end());
  // An absent text becomes an explicit null, which keeps it distinct from an empty string.
  rt::Value textValue = text ? rt::Value(std::move(*text)) : rt::Value();
  return discard(invoke(
      "key", rt::Map{{"code", code}, {"text", std::move(textValue)}, {"mods", std::move(modList)}, {"down", down}}));
}

Task<void> InputInjector::keyCombo(std::string name) {
  return discard(invoke("keyCombo", rt::Map{{"name", std::move(name)}}));
}

Task<void> InputInjector::releaseAll() { return discard(invoke("releaseAll")); }

Task<void> InputInjector::lockScreen() { return discard(invoke("lockScreen")); }

Task<std::optional<rt::Bytes>> InputInjector::screenshot() { return toBytes(invoke("screenshot")); }

// An absent result can mean an unchanged cursor or a channel without an answer; the two cannot be
// told apart here.
Task<std::optional<rt::Map>> InputInjector::cursorImage(std::int64_t since) {
  return toMap(invoke("cursorImage", rt::Map{{"since", since}}));
}

Task<PermissionStatus> InputInjector::permissions() { return toPermissions(invoke("permissions")); }

Task<std::optional<std::string>> InputInjector::machineId() { return toText(invoke("machineId")); }

Task<void> InputInjector::blockInput(bool on) { return discard(invoke("blockInput", rt::Map{{"on", on}})); }

Task<void> InputInjector::setPrivacyScreen(bool on) { return discard(invoke("setPrivacyScreen", rt::Map{{"on", on}})); }

}  // namespace vx
