// SPDX-License-Identifier: GPL-3.0-or-later
// VxQrCode: a QR code of a text (libqrencode, error correction M), drawn as
// navy modules on a white square with a four-module quiet zone, whatever
// the theme, so that cameras read it in dark mode too. Main thread only.
#pragma once

#include <gtkmm/drawingarea.h>

#include <string>
#include <vector>

namespace vx {

class VxQrCode : public Gtk::DrawingArea {
 public:
  static constexpr int kQuietModules = 4;

  VxQrCode(std::string text, int size);

  const std::string& text() const { return text_; }
  // Modules per side (0 when the text could not be encoded).
  int modules() const { return width_; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  std::string text_;
  int size_;
  int width_ = 0;
  std::vector<bool> dark_;
};

}  // namespace vx
