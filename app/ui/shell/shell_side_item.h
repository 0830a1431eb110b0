// SPDX-License-Identifier: GPL-3.0-or-later
// ShellSideItem: one row of the sidebar: an icon (16), 9 units, the label
// (13, one line, ellipsized) and, for a session, an online dot (7) at the
// right end while the session is connected. Selected rows have the
// selection fill and brand-blue icon and label. Compact rows show the icon
// alone, centred, with the label as tooltip. Main thread only.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/ui/common/vx_icon.h"
#include "app/ui/common/vx_online_dot.h"

namespace vx {

class ShellSideItem : public Gtk::Button {
 public:
  static constexpr int kIconSize = 16;
  static constexpr double kDotSize = 7;

  // withDot: the row carries an online dot (session rows).
  ShellSideItem(VxIconKind icon, const std::string& label, bool compact, std::function<void()> onClick,
                bool withDot = false);

  void setLabel(const std::string& label);
  void setSelected(bool selected);
  void setOnline(bool online);

  std::string labelText() const { return label_.get_text(); }
  bool compact() const { return compact_; }
  bool selected() const { return selected_; }
  // The dot when shown (session rows while connected), else nullptr.
  VxOnlineDot* dot() { return dot_ && dot_->get_visible() ? dot_.get() : nullptr; }

 private:
  Gtk::Box row_{Gtk::ORIENTATION_HORIZONTAL, 9};
  VxIcon icon_;
  Gtk::Label label_;
  std::unique_ptr<VxOnlineDot> dot_;
  std::function<void()> onClick_;
  bool compact_;
  bool selected_ = false;
};

}  // namespace vx
