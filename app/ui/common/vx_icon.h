// SPDX-License-Identifier: GPL-3.0-or-later
// VxIcon: the application's line icons, drawn with cairo on a 24-unit grid
// scaled to the requested size, in the widget's CSS colour (so "color" rules
// of the theme tint them). The artwork is our own; the screens name icons by
// meaning. Main thread only.
#pragma once

#include <gtkmm/drawingarea.h>

namespace vx {

enum class VxIconKind {
  home,
  book,
  clock,
  gear,
  monitor,
  arrowDownLeft,
  arrowUpRight,
  check,
  copy,
  apple,
  android,
  desktop,
  computer,
  globe,
  plus,
  close,
  search,
  edit,
  google,
  // Session commands and states (vx_icon_session.cc).
  eye,
  pointer,
  tune,
  folder,
  chat,
  microphone,
  camera,
  keyboard,
  record,
  shield,
  bolt,
  link,
  crop,
  lock,
  power,
  alert,
  checkCircle,
  upload,
  download,
  arrowUp,
  refresh,
  file,
  expand,
  send,
};

class VxIcon : public Gtk::DrawingArea {
 public:
  VxIcon(VxIconKind kind, int size);

  VxIconKind kind() const { return kind_; }
  void setKind(VxIconKind kind);
  int size() const { return size_; }

  // Paints an icon into a square of `size` at the origin, in the current
  // source colour of cr.
  static void paint(const Cairo::RefPtr<Cairo::Context>& cr, VxIconKind kind, double size);
  // The session icons' paths on the 24-unit grid; true when the path is to
  // be filled rather than stroked.
  static bool sessionPath(const Cairo::RefPtr<Cairo::Context>& cr, VxIconKind kind);

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  VxIconKind kind_;
  int size_;
};

}  // namespace vx
