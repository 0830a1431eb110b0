// SPDX-License-Identifier: GPL-3.0-or-later
// AtspiTree: a test's view of a running program's widgets through the
// desktop's accessibility bus (AT-SPI), as assistive technology sees them:
// find a widget of the program by its role and name, read its text, where
// it is on its screen, whether it is showing, and press it. This is how the
// product tests find what a person would look for on screen ("the Download
// button", "the text under the icon") without knowing pixels. It speaks the
// bus's protocol with GDBus directly: each call is a plain synchronous call
// with a time limit, so a busy (or stopped) program never deadlocks the
// test. Main thread only.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/screen_rect.h"

typedef struct _GDBusConnection GDBusConnection;

namespace vx::test {

class AtspiNode {
 public:
  using Box = ScreenRect;

  AtspiNode() = default;
  AtspiNode(std::shared_ptr<GDBusConnection> bus, std::string name, std::string path);

  explicit operator bool() const { return bus_ != nullptr; }
  std::string role() const;  // "push button", "label", "text", ...
  std::string name() const;
  // The text of a text widget (a label's or an entry's), else the name.
  std::string text() const;
  bool showing() const;
  bool enabled() const;
  // Screen coordinates on the program's own display.
  std::optional<Box> box() const;
  // Runs the widget's first action ("click" for a button).
  bool press() const;
  // Replaces the text of an editable widget (an entry).
  bool setText(const std::string& text) const;
  std::vector<AtspiNode> children() const;

 private:
  friend class AtspiTree;
  std::shared_ptr<GDBusConnection> bus_;
  std::string name_;
  std::string path_;
};

class AtspiTree {
 public:
  // The accessible application of a process, waiting up to `limit` for it
  // to register; an empty node when it never does.
  static AtspiNode application(int pid, std::chrono::milliseconds limit);

  using Match = std::function<bool(const AtspiNode&)>;
  // Depth first under root; only showing widgets (and their showing
  // descendants) unless told otherwise.
  static std::optional<AtspiNode> find(const AtspiNode& root, const Match& match, bool showingOnly = true);
  static std::vector<AtspiNode> findAll(const AtspiNode& root, const Match& match, bool showingOnly = true);
  static Match roleAndName(std::string role, std::string name);
  static Match textEquals(std::string text);
};

}  // namespace vx::test
