// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/fake_window_manager.h"

#include <algorithm>
#include <stdexcept>

namespace vx::test {

// Plays a window in memory: operations change plain fields that tests also read and set directly.
// The overrides other than onCloseRequest() first go through record(), which logs the name and
// then throws if it is in failing, so a failed operation is counted but leaves the state
// untouched. Queries take the same path, which is why calls is mutable. requestClose() plays the
// user instead: it is not logged, and preventClose decides whether it notifies the listeners or
// ends the window.
void FakeWindowManager::record(const std::string& name) const {
  calls.push_back(name);
  if (failing.count(name)) throw std::runtime_error("window " + name + " failed");
}

std::size_t FakeWindowManager::callCount(const std::string& name) const {
  return static_cast<std::size_t>(std::count(calls.begin(), calls.end(), name));
}

void FakeWindowManager::requestClose() {
  if (destroyed) return;
  if (preventClose) {
    // The window stays open here unless a listener itself calls destroy(), which does not look at
    // preventClose.
    closeListeners_.notify();
  } else {
    destroyed = true;
    visible = false;
  }
}

void FakeWindowManager::show(bool activate) {
  // The two forms have separate names in calls and failing; showing inactive leaves focused as it
  // was.
  record(activate ? "show" : "showInactive");
  visible = true;
  if (activate) focused = true;
}

void FakeWindowManager::hide() {
  record("hide");
  visible = false;
  focused = false;
}

void FakeWindowManager::focus() {
  record("focus");
  focused = true;
}

bool FakeWindowManager::isVisible() const {
  record("isVisible");
  return visible;
}

bool FakeWindowManager::isMaximized() const {
  record("isMaximized");
  return maximized;
}

void FakeWindowManager::maximize() {
  record("maximize");
  maximized = true;
}

void FakeWindowManager::unmaximize() {
  record("unmaximize");
  maximized = false;
}

rt::Rect FakeWindowManager::bounds() const {
  record("bounds");
  return bounds_;
}

void FakeWindowManager::setBounds(const rt::Rect& b) {
  record("setBounds");
  bounds_ = b;
}

void FakeWindowManager::setSize(int width, int height) {
  record("setSize");
  // Each side is raised to the minimum: with a minimum of 800x600, setSize(500, 700) gives
  // 800x700. setBounds() applies no such limit.
  bounds_.width = std::max(width, minimumSize.width);
  bounds_.height = std::max(height, minimumSize.height);
}

void FakeWindowManager::setMinimumSize(int width, int height) {
  record("setMinimumSize");
  // Only later setSize() calls use this; bounds that are already smaller do not grow.
  minimumSize = rt::Rect{0, 0, width, height};
}

void FakeWindowManager::center() {
  record("center");
  // With the default work area and bounds, x is (1920 - 1280) / 2 = 320 and y is (1080 - 720) / 2
  // = 180.
  bounds_.x = workArea.x + (workArea.width - bounds_.width) / 2;
  bounds_.y = workArea.y + (workArea.height - bounds_.height) / 2;
}

void FakeWindowManager::alignBottomRight() {
  record("alignBottomRight");
  bounds_.x = workArea.x + workArea.width - bounds_.width;
  bounds_.y = workArea.y + workArea.height - bounds_.height;
}

void FakeWindowManager::setAlwaysOnTop(bool onTop) {
  record("setAlwaysOnTop");
  alwaysOnTop = onTop;
}

bool FakeWindowManager::isAlwaysOnTop() const {
  record("isAlwaysOnTop");
  return alwaysOnTop;
}

void FakeWindowManager::setTitleBarStyle(rt::TitleBarStyle style, bool buttons) {
  record("setTitleBarStyle");
  titleBarStyle = style;
  windowButtons = buttons;
}

void FakeWindowManager::setPreventClose(bool prevent) {
  record("setPreventClose");
  preventClose = prevent;
}

bool FakeWindowManager::isPreventClose() const {
  record("isPreventClose");
  return preventClose;
}

rt::Connection FakeWindowManager::onCloseRequest(std::function<void()> listener) {
  return closeListeners_.add(std::move(listener));
}

void FakeWindowManager::destroy() {
  record("destroy");
  destroyed = true;
  visible = false;
}

void FakeWindowManager::startDragging() { record("startDragging"); }

}  // namespace vx::test
