// SPDX-License-Identifier: GPL-3.0-or-later
// The three ways of presenting transient content over a window:
//
// showVxDialog: a modal panel over a navy barrier (45 %) carrying the
//   "dismiss" label for screen readers; a click on the barrier closes it only
//   when barrierDismissible. It fades in and scales from 0.96 to 1.0 over
//   220 ms (ease-out-cubic; ease-in when closing; zero with reduced motion)
//   and completes with its result once closed (kVxDialogDismissed when the
//   barrier or the window closed it). Inside a VxOverlayHost it is a layer
//   of the window; without one it is a separate modal window.
// showVxSheet: the application's sheet, a centred panel (at most 420 wide,
//   surface fill, radius 16, outline border, 24 from every window edge)
//   shown through showVxDialog, dismissible; the content scrolls when taller
//   than the window.
// showVxSnack: a floating snack bar with the text for 3 seconds; nothing at
//   all when the window has no VxOverlayHost. A new snack replaces the
//   current one.
//
// Main thread only.
#pragma once

#include <gtkmm/scrolledwindow.h>
#include <gtkmm/widget.h>
#include <gtkmm/window.h>

#include <functional>
#include <memory>
#include <string>

#include "base/task.h"

namespace vx {

inline constexpr int kVxDialogDismissed = -1;

// Closes the dialog it was given to, with a result; harmless after the
// dialog closed.
class VxDialogHandle {
 public:
  struct State;
  explicit VxDialogHandle(std::weak_ptr<State> state) : state_(std::move(state)) {}
  void close(int result) const;
  bool open() const;

 private:
  std::weak_ptr<State> state_;
};

using VxDialogBuilder = std::function<std::unique_ptr<Gtk::Widget>(const VxDialogHandle&)>;

Task<int> showVxDialog(Gtk::Window& parent, VxDialogBuilder builder, bool barrierDismissible = true);
Task<int> showVxSheet(Gtk::Window& parent, VxDialogBuilder builder);
void showVxSnack(Gtk::Window& parent, const std::string& text);

// GTK 3's scrolled window asks its content for a height without a width, so
// wrapped text counts as one line and a panel comes out too short: this asks
// the content (shown) at the width it will have and keeps that as the least
// height, up to maxHeight (0: no limit) beyond which it scrolls.
void fitScrolledHeight(Gtk::ScrolledWindow& scroller, int width, int maxHeight);

inline constexpr std::chrono::milliseconds kVxDialogDuration{220};
inline constexpr std::chrono::milliseconds kVxSnackDuration{3000};
inline constexpr int kVxSheetMaxWidth = 420;

}  // namespace vx
