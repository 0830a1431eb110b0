// SPDX-License-Identifier: GPL-3.0-or-later
// SessionToolRow: the toolbar's tools side by side at their natural widths,
// 2 apart, and, when they do not all fit, as many as fit followed by the
// "More" button; the others are not drawn (and not in the keyboard's way)
// and are reached through the More menu. A label is never cut: a tool is
// shown whole or not at all. Main thread only.
#pragma once

#include <gtkmm/container.h>

#include <cstddef>
#include <vector>

namespace vx {

class SessionToolRow : public Gtk::Container {
 public:
  static constexpr int kSpacing = 2;

  // `more` is the overflow button; it stays owned by the caller.
  explicit SessionToolRow(Gtk::Widget& more);
  ~SessionToolRow() override;

  // Tools are added with add(), in order.
  // How many tools, from the first, the last allocation showed.
  std::size_t shownCount() const { return shown_; }

 protected:
  Gtk::SizeRequestMode get_request_mode_vfunc() const override;
  void get_preferred_width_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;
  void get_preferred_width_for_height_vfunc(int height, int& minimum, int& natural) const override;
  void on_size_allocate(Gtk::Allocation& allocation) override;
  void on_add(Gtk::Widget* child) override;
  void on_remove(Gtk::Widget* child) override;
  void forall_vfunc(gboolean includeInternals, GtkCallback callback, gpointer data) override;
  GType child_type_vfunc() const override;

 private:
  static int naturalWidth(const Gtk::Widget& w);

  Gtk::Widget& more_;
  std::vector<Gtk::Widget*> tools_;
  std::size_t shown_ = 0;
};

}  // namespace vx
