// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/wayland_input.h"

#include <algorithm>
#include <cmath>

#include "runtime/hid_usages.h"
#include "shell/input_keys.h"
#include "shell/input_pointer.h"

namespace vx::shell {

namespace {

constexpr std::int32_t kBtnLeft = 272;
constexpr std::int32_t kBtnRight = 273;
constexpr std::int32_t kBtnMiddle = 274;
constexpr std::uint32_t kAxisVertical = 0;
constexpr std::uint32_t kAxisHorizontal = 1;
// Left Shift, right Shift, left Alt, right Alt: released around a typed
// character, as the X11 path does, so that they do not change it.
constexpr std::int32_t kLevelModifiers[] = {0xE1, 0xE5, 0xE2, 0xE6};
constexpr std::uint32_t kKeyLeftCtrl = 29;
constexpr std::uint32_t kKeyLeftAlt = 56;
constexpr std::uint32_t kKeyDelete = 111;

}  // namespace

WaylandInput::WaylandInput(std::shared_ptr<rt::MutterHost> host) : host_(std::move(host)) {}

rt::Value WaylandInput::listScreens() {
  monitors_ = host_->monitors();
  rt::List out;
  for (std::size_t i = 0; i < monitors_.size(); ++i) {
    const rt::MutterMonitor& m = monitors_[i];
    out.push_back(rt::Map{
        {"index", static_cast<std::int64_t>(i)},
        {"name", "Ecran " + std::to_string(i + 1)},
        {"width", static_cast<std::int64_t>(m.width)},
        {"height", static_cast<std::int64_t>(m.height)},
        {"primary", m.primary},
        {"x", static_cast<std::int64_t>(m.x)},
        {"y", static_cast<std::int64_t>(m.y)},
    });
  }
  return out;
}

std::string WaylandInput::selectedConnector() const {
  if (selected_ < 0 || selected_ >= static_cast<std::int32_t>(monitors_.size())) return "";
  return monitors_[static_cast<std::size_t>(selected_)].connector;
}

std::shared_ptr<rt::MutterRemoteSession> WaylandInput::session() { return host_->inputSession(selectedConnector()); }

bool WaylandInput::canInject() { return session() != nullptr; }

double WaylandInput::streamCoordinate(double v, int size) {
  if (size <= 1) return 0;
  const double pixel = std::round((size - 1) * v);
  return std::clamp(pixel, 0.0, static_cast<double>(size - 1));
}

void WaylandInput::moveOn(rt::MutterRemoteSession& s, double x, double y) {
  s.pointerAbsolute(streamCoordinate(x, s.stream().width), streamCoordinate(y, s.stream().height));
}

void WaylandInput::move(double x, double y) {
  if (auto s = session()) moveOn(*s, x, y);
}

void WaylandInput::button(double x, double y, const std::string& name, bool down) {
  auto s = session();
  if (!s) return;
  moveOn(*s, x, y);
  const std::int32_t b = name == "right" ? kBtnRight : name == "middle" ? kBtnMiddle : kBtnLeft;
  // The compositor's virtual device ignores a release it never saw pressed.
  if (down) {
    buttons_.insert(b);
  } else if (!buttons_.erase(b)) {
    return;
  }
  s->pointerButton(b, down);
}

void WaylandInput::steps(rt::MutterRemoteSession& s, double& accumulator, std::uint32_t axis) {
  int sent = 0;
  std::int32_t total = 0;
  while (std::fabs(accumulator) >= PointerInjector::kWheelClick) {
    if (sent == PointerInjector::kMaxClicksPerCall) {
      accumulator = std::fmod(accumulator, PointerInjector::kWheelClick);
      break;
    }
    const bool positive = accumulator > 0;
    total += positive ? 1 : -1;
    accumulator += positive ? -PointerInjector::kWheelClick : PointerInjector::kWheelClick;
    ++sent;
  }
  if (total != 0) s.pointerAxisDiscrete(axis, total);
}

void WaylandInput::wheel(double x, double y, double dx, double dy) {
  auto s = session();
  if (!s) return;
  moveOn(*s, x, y);
  wheelX_ += dx;
  wheelY_ += dy;
  steps(*s, wheelY_, kAxisVertical);
  steps(*s, wheelX_, kAxisHorizontal);
}

void WaylandInput::key(std::int32_t code, const std::string& text, const std::vector<std::string>& mods, bool down) {
  auto s = session();
  if (!s) return;
  if (!down) {
    auto it = held_.find(code);
    if (it == held_.end()) return;
    s->keycode(it->second, false);
    held_.erase(it);
    return;
  }
  if (held_.count(code)) return;
  const int evdev = rt::HidToEvdev(code);
  const auto wanted = KeyInjector::WantedKeysym(text, mods);
  if (wanted) {
    // The compositor knows its own keymap: it finds the key and the level of
    // the character, whatever layout the viewer types on.
    std::vector<std::uint32_t> lifted;
    for (std::int32_t usage : kLevelModifiers) {
      auto it = held_.find(usage);
      if (it == held_.end()) continue;
      s->keycode(it->second, false);
      lifted.push_back(it->second);
    }
    const auto sym = static_cast<std::uint32_t>(*wanted);
    s->keysym(sym, true);
    s->keysym(sym, false);
    for (std::uint32_t k : lifted) s->keycode(k, true);
    return;
  }
  if (evdev < 0) return;
  s->keycode(static_cast<std::uint32_t>(evdev), true);
  held_[code] = static_cast<std::uint32_t>(evdev);
}

void WaylandInput::ctrlAltDel() {
  auto s = session();
  if (!s) return;
  for (std::uint32_t k : {kKeyLeftCtrl, kKeyLeftAlt, kKeyDelete}) s->keycode(k, true);
  for (std::uint32_t k : {kKeyDelete, kKeyLeftAlt, kKeyLeftCtrl}) s->keycode(k, false);
}

void WaylandInput::releaseAll() {
  wheelX_ = wheelY_ = 0;
  auto s = session();
  if (s) {
    for (std::int32_t b : buttons_) s->pointerButton(b, false);
    for (const auto& [usage, evdev] : held_) s->keycode(evdev, false);
  }
  buttons_.clear();
  held_.clear();
}

}  // namespace vx::shell
