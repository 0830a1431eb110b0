// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/session/session_tool_row.h"

#include <algorithm>

namespace vx {

SessionToolRow::SessionToolRow(Gtk::Widget& more) : more_(more) {
  set_has_window(false);
  set_redraw_on_allocate(false);
  more_.set_parent(*this);
}

SessionToolRow::~SessionToolRow() {
  // Unparent what is still here: the children belong to others.
  for (auto* tool : std::vector<Gtk::Widget*>(tools_)) tool->unparent();
  tools_.clear();
  more_.unparent();
}

int SessionToolRow::naturalWidth(const Gtk::Widget& w) {
  int min = 0;
  int nat = 0;
  w.get_preferred_width(min, nat);
  return std::max(min, nat);
}

Gtk::SizeRequestMode SessionToolRow::get_request_mode_vfunc() const { return Gtk::SIZE_REQUEST_CONSTANT_SIZE; }

void SessionToolRow::get_preferred_width_vfunc(int& minimum, int& natural) const {
  // At least the More button: everything else can go behind it.
  minimum = naturalWidth(more_);
  natural = 0;
  int count = 0;
  for (auto* tool : tools_) {
    if (!tool->get_visible()) continue;
    natural += naturalWidth(*tool) + (count++ > 0 ? kSpacing : 0);
  }
  natural = std::max(natural, minimum);
}

void SessionToolRow::get_preferred_height_vfunc(int& minimum, int& natural) const {
  minimum = natural = 0;
  auto grow = [&](const Gtk::Widget& w) {
    int min = 0;
    int nat = 0;
    w.get_preferred_height(min, nat);
    minimum = std::max(minimum, min);
    natural = std::max(natural, nat);
  };
  grow(more_);
  for (auto* tool : tools_) grow(*tool);
}

void SessionToolRow::get_preferred_height_for_width_vfunc(int, int& minimum, int& natural) const {
  get_preferred_height_vfunc(minimum, natural);
}

void SessionToolRow::get_preferred_width_for_height_vfunc(int, int& minimum, int& natural) const {
  get_preferred_width_vfunc(minimum, natural);
}

void SessionToolRow::on_size_allocate(Gtk::Allocation& allocation) {
  set_allocation(allocation);
  const int width = allocation.get_width();
  std::vector<Gtk::Widget*> visible;
  int all = 0;
  for (auto* tool : tools_) {
    if (!tool->get_visible()) continue;
    all += naturalWidth(*tool) + (visible.empty() ? 0 : kSpacing);
    visible.push_back(tool);
  }
  const bool overflow = all > width;
  const int room = overflow ? width - naturalWidth(more_) - kSpacing : width;
  int x = allocation.get_x();
  std::size_t shown = 0;
  bool full = false;
  for (auto* tool : visible) {
    const int w = naturalWidth(*tool);
    // In order: once one does not fit, the rest go behind More too.
    full = full || (x - allocation.get_x()) + w > room;
    tool->set_child_visible(!full);
    if (full) continue;
    int min = 0;
    int nat = 0;
    tool->get_preferred_height(min, nat);
    const int h = std::min(nat, allocation.get_height());
    Gtk::Allocation a(x, allocation.get_y() + (allocation.get_height() - h) / 2, w, h);
    tool->size_allocate(a);
    x += w + kSpacing;
    ++shown;
  }
  shown_ = shown;
  more_.set_child_visible(overflow);
  if (overflow) {
    int min = 0;
    int nat = 0;
    more_.get_preferred_height(min, nat);
    const int h = std::min(nat, allocation.get_height());
    Gtk::Allocation a(x, allocation.get_y() + (allocation.get_height() - h) / 2, naturalWidth(more_), h);
    more_.size_allocate(a);
  }
}

void SessionToolRow::on_add(Gtk::Widget* child) {
  tools_.push_back(child);
  child->set_parent(*this);
  queue_resize();
}

void SessionToolRow::on_remove(Gtk::Widget* child) {
  if (child == &more_) return;
  auto it = std::find(tools_.begin(), tools_.end(), child);
  if (it == tools_.end()) return;
  tools_.erase(it);
  child->unparent();
  queue_resize();
}

void SessionToolRow::forall_vfunc(gboolean, GtkCallback callback, gpointer data) {
  // The callback may remove the child it is given.
  for (auto* tool : std::vector<Gtk::Widget*>(tools_)) callback(tool->gobj(), data);
  callback(more_.gobj(), data);
}

GType SessionToolRow::child_type_vfunc() const { return Gtk::Widget::get_type(); }

}  // namespace vx
