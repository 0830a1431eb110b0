// SPDX-License-Identifier: GPL-3.0-or-later
// VxKeyValue: a surface box (outline border, radius 10, inset 14 by 12) of
// rows: the label (12 medium, textMuted) taking the free width, 14 units,
// then the value view; rows 6 apart and top-aligned. Main thread only.
#pragma once

#include <gtkmm/grid.h>

#include <string>
#include <utility>
#include <vector>

namespace vx {

class VxKeyValue : public Gtk::Grid {
 public:
  // The value views are not owned; a plain text value may be given as a
  // Gtk::Label with the "vx-kv-value" class (see textValue()).
  explicit VxKeyValue(const std::vector<std::pair<std::string, Gtk::Widget*>>& rows);

  // A managed label suitable as a value.
  static Gtk::Label* textValue(const std::string& text);
  int rowCount() const { return rows_; }

 private:
  int rows_ = 0;
};

}  // namespace vx
