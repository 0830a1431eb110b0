// SPDX-License-Identifier: GPL-3.0-or-later
// FloatingStripItem: one button of the floating control's strip, 38x38
// with radius 14: danger red when it ends the session, brand blue when
// active, clear otherwise; a white icon on a fill, else the theme's text
// colour; a red dot while its stream is live; a red pill with the badge
// count (99 at most). The label is its tooltip. Main thread only.
#pragma once

#include <gtkmm/button.h>

#include <cstdint>
#include <functional>
#include <string>

#include "app/ui/common/vx_icon.h"

namespace vx {

class FloatingStripItem : public Gtk::Button {
 public:
  static constexpr int kSize = 38;

  FloatingStripItem(VxIconKind icon, const std::string& label, bool active, bool danger, bool live, std::int64_t badge,
                    std::function<void()> onTap);

  // The pill's text, empty without a badge.
  std::string badgeText() const;
  bool active() const { return active_; }
  bool danger() const { return danger_; }
  bool live() const { return live_; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  VxIconKind icon_;
  bool active_;
  bool danger_;
  bool live_;
  std::int64_t badge_;
};

}  // namespace vx
