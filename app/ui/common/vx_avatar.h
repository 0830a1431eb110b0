// SPDX-License-Identifier: GPL-3.0-or-later
// VxAvatar: a rounded square (corner radius 0.3 x size) filled surfaceRaised
// with the initials centred in brand blue, bold, at 0.4 x size. Main thread
// only.
#pragma once

#include <gtkmm/drawingarea.h>

#include <string>

namespace vx {

class VxAvatar : public Gtk::DrawingArea {
 public:
  VxAvatar(std::string initials, int size);

  const std::string& initials() const { return initials_; }
  void setInitials(std::string initials);

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  std::string initials_;
  int size_;
};

}  // namespace vx
