// SPDX-License-Identifier: GPL-3.0-or-later
// VxFadeThrough: the shell's page switcher. All pages stay alive (state and
// scroll positions survive); only the page at the shown index is visible.
// The first page appears without animation. On a change: with reduced motion
// the shown index changes at once; otherwise the current page fades out over
// 90 ms (ease-in), then the new page fades in over 260 ms (ease-out-cubic)
// while sliding up from 1.2 % of its height below its place. Main thread
// only.
#pragma once

#include <gtkmm/stack.h>

#include <memory>
#include <vector>

#include "app/theme/vx_animated_bin.h"
#include "app/theme/vx_transitions.h"

namespace vx {

class VxFadeThrough : public Gtk::Stack {
 public:
  static constexpr std::chrono::milliseconds kFadeOut{90};
  static constexpr std::chrono::milliseconds kFadeIn{260};

  // The pages are not owned.
  explicit VxFadeThrough(const std::vector<Gtk::Widget*>& pages, int selected = 0);

  void setSelected(int index);
  int selected() const { return selected_; }
  int shown() const { return shown_; }
  bool animating() const { return anim_.running(); }

 private:
  void show(int index);

  std::vector<std::unique_ptr<VxAnimatedBin>> bins_;
  int selected_;
  int shown_;
  VxAnimation anim_;
};

}  // namespace vx
