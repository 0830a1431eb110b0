// SPDX-License-Identifier: GPL-3.0-or-later
// VxWrapRow: children side by side at their natural widths, left to right,
// a given spacing apart, wrapping onto a new line (a given spacing below)
// when the row is full; each line is as high as its highest child, which
// centres the others. GtkFlowBox aligns its children in columns, which
// leaves gaps between badges and links of different widths; this does not.
// Main thread only.
#pragma once

#include <gtkmm/container.h>

#include <vector>

namespace vx {

class VxWrapRow : public Gtk::Container {
 public:
  VxWrapRow(int spacing, int lineSpacing);
  ~VxWrapRow() override;

  // Children in order (the visible ones are laid out).
  const std::vector<Gtk::Widget*>& children() const { return children_; }

 protected:
  Gtk::SizeRequestMode get_request_mode_vfunc() const override;
  void get_preferred_width_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;
  void get_preferred_height_vfunc(int& minimum, int& natural) const override;
  void get_preferred_width_for_height_vfunc(int height, int& minimum, int& natural) const override;
  void on_size_allocate(Gtk::Allocation& allocation) override;
  void on_add(Gtk::Widget* child) override;
  void on_remove(Gtk::Widget* child) override;
  void forall_vfunc(gboolean includeInternals, GtkCallback callback, gpointer data) override;
  GType child_type_vfunc() const override;

 private:
  // Places the visible children in lines for a width; returns the height
  // and, when `place` is set, allocates them from (x, y).
  int layout(int width, int x, int y, bool place) const;

  int spacing_;
  int lineSpacing_;
  std::vector<Gtk::Widget*> children_;
};

}  // namespace vx
