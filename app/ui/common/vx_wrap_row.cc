// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/common/vx_wrap_row.h"

#include <algorithm>

namespace vx {

// Measures and places children in wrapped lines, with the height following from the width. Both
// the height request and the final allocation go through layout(), so the height reported matches
// the lines placed. children_ holds the order, which add and remove maintain and forall walks;
// hidden children stay in it but take no room.
VxWrapRow::VxWrapRow(int spacing, int lineSpacing) : spacing_(spacing), lineSpacing_(lineSpacing) {
  set_has_window(false);
  set_redraw_on_allocate(false);
}

VxWrapRow::~VxWrapRow() {
  // Unparent what is still here: the children belong to others.
  for (auto* child : std::vector<Gtk::Widget*>(children_)) child->unparent();
  children_.clear();
}

Gtk::SizeRequestMode VxWrapRow::get_request_mode_vfunc() const { return Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH; }

// The minimum is that of the widest child, as lines can break between children; the natural width
// is that of one single line. Two children of 40 and 60 with spacing 8 give 108.
void VxWrapRow::get_preferred_width_vfunc(int& minimum, int& natural) const {
  minimum = 0;
  natural = 0;
  int shown = 0;
  for (auto* child : children_) {
    if (!child->get_visible()) continue;
    int min = 0;
    int nat = 0;
    child->get_preferred_width(min, nat);
    minimum = std::max(minimum, min);
    natural += nat + (shown++ > 0 ? spacing_ : 0);
  }
}

void VxWrapRow::get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const {
  minimum = natural = layout(width, 0, 0, false);
}

void VxWrapRow::get_preferred_height_vfunc(int& minimum, int& natural) const {
  int min = 0;
  int nat = 0;
  get_preferred_width_vfunc(min, nat);
  get_preferred_height_for_width_vfunc(nat, minimum, natural);
}

void VxWrapRow::get_preferred_width_for_height_vfunc(int, int& minimum, int& natural) const {
  get_preferred_width_vfunc(minimum, natural);
}

// Fills lines greedily: with width 100 and spacing 8, children 40, 50 and 30 wide put 40 + 8 + 50
// = 98 on the first line, and the 30 starts a second. With no visible child the result is 0.
int VxWrapRow::layout(int width, int x0, int y0, bool place) const {
  struct Item {
    Gtk::Widget* widget;
    int width;
    int height;
  };
  std::vector<std::vector<Item>> lines(1);
  int used = 0;
  for (auto* child : children_) {
    if (!child->get_visible()) continue;
    int minW = 0;
    int natW = 0;
    child->get_preferred_width(minW, natW);
    // The inner max keeps clamp's upper bound from falling below its lower one when the row is
    // narrower than the child's minimum; the child then keeps that minimum.
    const int w = std::clamp(natW, minW, std::max(minW, width));
    int minH = 0;
    int natH = 0;
    child->get_preferred_height_for_width(w, minH, natH);
    // The first child of a line is taken whatever its width, so a child too wide for the row
    // leaves no empty line before it.
    if (!lines.back().empty() && used + spacing_ + w > width) {
      lines.emplace_back();
      used = 0;
    }
    used += (lines.back().empty() ? 0 : spacing_) + w;
    lines.back().push_back(Item{child, w, natH});
  }
  int y = y0;
  bool first = true;
  for (const auto& line : lines) {
    if (line.empty()) continue;
    if (!first) y += lineSpacing_;
    first = false;
    int height = 0;
    for (const auto& item : line) height = std::max(height, item.height);
    if (place) {
      int x = x0;
      for (const auto& item : line) {
        Gtk::Allocation a(x, y + (height - item.height) / 2, item.width, item.height);
        item.widget->size_allocate(a);
        x += item.width + spacing_;
      }
    }
    y += height;
  }
  return y - y0;
}

// The row has no window of its own, so children are placed in the parent window's coordinates,
// starting from the allocation's origin.
void VxWrapRow::on_size_allocate(Gtk::Allocation& allocation) {
  set_allocation(allocation);
  layout(allocation.get_width(), allocation.get_x(), allocation.get_y(), true);
}

void VxWrapRow::on_add(Gtk::Widget* child) {
  children_.push_back(child);
  child->set_parent(*this);
  queue_resize();
}

void VxWrapRow::on_remove(Gtk::Widget* child) {
  auto it = std::find(children_.begin(), children_.end(), child);
  if (it == children_.end()) return;
  // Read before unparent(), which may drop the last reference to the child. A hidden child took no
  // room, so its removal needs no new layout.
  const bool visible = child->get_visible();
  children_.erase(it);
  child->unparent();
  if (visible) queue_resize();
}

void VxWrapRow::forall_vfunc(gboolean, GtkCallback callback, gpointer data) {
  // The callback may remove the child it is given.
  for (auto* child : std::vector<Gtk::Widget*>(children_)) callback(child->gobj(), data);
}

GType VxWrapRow::child_type_vfunc() const { return Gtk::Widget::get_type(); }

}  // namespace vx
