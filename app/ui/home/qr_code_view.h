// SPDX-License-Identifier: GPL-3.0-or-later
// QrCodeView: a QR code of one text, drawn with cairo: square modules and
// square finder patterns in navy on white, inside a white box (radius 12)
// that leaves 8 units of margin around a code of the given size. The text is
// encoded with libqrencode (8-bit data, error correction level M); modules
// are whole pixels, so the code is crisp and may be a few units smaller than
// `size`. A text that cannot be encoded leaves the box empty. Main thread
// only.
#pragma once

#include <gtkmm/drawingarea.h>

#include <string>
#include <vector>

namespace vx {

class QrCodeView : public Gtk::DrawingArea {
 public:
  static constexpr int kMargin = 8;
  static constexpr double kRadius = 12;

  explicit QrCodeView(std::string text, int size = 180);

  const std::string& text() const { return text_; }
  // Modules per side; 0 when the text could not be encoded.
  int modules() const { return width_; }
  bool dark(int x, int y) const { return dark_[static_cast<std::size_t>(y * width_ + x)]; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  std::string text_;
  int size_;
  int width_ = 0;
  std::vector<bool> dark_;
};

}  // namespace vx
