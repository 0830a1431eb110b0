// SPDX-License-Identifier: GPL-3.0-or-later
// HostCameraPip: the visitor's camera as a small picture (176x132) over the
// pages while they share it: 16 from the top right until dragged, always
// kept whole inside the page area (a dragged place survives the window
// shrinking and growing again), mirrored like a mirror, with a caption
// naming them and a close button that hides it until the camera is shared
// again. It places itself inside the overlay it is added to. Main thread.
#pragma once

#include <gtkmm/button.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/overlay.h>

#include <memory>
#include <optional>
#include <string>

#include "app/ui/common/vx_icon.h"
#include "base/lifetime.h"
#include "base/stream.h"

namespace vx {

class L10n;
class SessionEngine;

class HostCameraPip : public Gtk::EventBox {
 public:
  static constexpr int kWidth = 176;
  static constexpr int kHeight = 132;
  static constexpr int kInset = 16;

  struct Point {
    double x = 0;
    double y = 0;
    bool operator==(const Point&) const = default;
  };
  // Where the picture goes in an area of that size: the default corner or
  // the dragged place, kept inside.
  static Point placeIn(double areaWidth, double areaHeight, std::optional<Point> dragged);

  HostCameraPip(std::shared_ptr<SessionEngine> engine, const L10n& l10n);
  ~HostCameraPip() override;

  bool shown() const { return get_visible(); }
  const std::string& caption() const { return caption_; }
  Gtk::Button& closeButton() { return close_; }
  const std::optional<Point>& dragged() const { return dragged_; }
  // Moves the picture by a drag's delta from where it is now.
  void dragBy(double dx, double dy);

 protected:
  void on_parent_changed(Gtk::Widget* previous) override;
  bool on_button_press_event(GdkEventButton* event) override;
  bool on_motion_notify_event(GdkEventMotion* event) override;
  bool on_button_release_event(GdkEventButton* event) override;

 private:
  class Picture : public Gtk::DrawingArea {
   public:
    explicit Picture(HostCameraPip& pip) : pip_(pip) {}

   protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

   private:
    HostCameraPip& pip_;
  };

  void refresh();
  void place();
  Point current() const;

  std::shared_ptr<SessionEngine> engine_;
  const L10n& l10n_;
  Gtk::Overlay stack_;
  Picture picture_{*this};
  Gtk::Button close_;
  VxIcon cross_{VxIconKind::close, 14};
  std::string caption_;
  bool dismissed_ = false;
  std::optional<Point> dragged_;
  std::optional<Point> pressAt_;
  Point pressOrigin_;
  Subscription engineChanges_;
  Subscription frames_;
  sigc::connection areaResized_;
  Lifetime lifetime_;
};

}  // namespace vx
