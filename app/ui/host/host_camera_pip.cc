// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/host/host_camera_pip.h"

#include <algorithm>

#include "app/l10n/app_localizations.h"
#include "app/l10n/l10n_keys.h"
#include "app/services/session/session_engine.h"
#include "app/ui/common/cairo_shapes.h"
#include "app/ui/host/host_texts.h"
#include "base/scheduler.h"

namespace vx {

// In an 800 by 600 area without a drag, x is 800 - 176 - 16 = 608 and y is 16; a dragged x of 700
// is cut to 624. The inner max keeps the upper bound at 0 when the area is smaller than the
// picture, because std::clamp needs low <= high.
HostCameraPip::Point HostCameraPip::placeIn(double areaWidth, double areaHeight, std::optional<Point> dragged) {
  Point p = dragged.value_or(Point{areaWidth - kWidth - kInset, double(kInset)});
  p.x = std::clamp(p.x, 0.0, std::max(0.0, areaWidth - kWidth));
  p.y = std::clamp(p.y, 0.0, std::max(0.0, areaHeight - kHeight));
  return p;
}

HostCameraPip::HostCameraPip(std::shared_ptr<SessionEngine> engine, const L10n& l10n)
    : engine_(std::move(engine)), l10n_(l10n) {
  set_name("vx-host-camera-pip");
  set_visible_window(false);
  set_halign(Gtk::ALIGN_START);
  set_valign(Gtk::ALIGN_START);
  set_size_request(kWidth, kHeight);
  add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::POINTER_MOTION_MASK);
  picture_.set_size_request(kWidth, kHeight);
  stack_.add(picture_);
  close_.set_relief(Gtk::RELIEF_NONE);
  close_.get_style_context()->add_class("vx-pip-close");
  close_.add(cross_);
  close_.get_accessible()->set_name(l10n[L10nKey::close]);
  close_.set_halign(Gtk::ALIGN_END);
  close_.set_valign(Gtk::ALIGN_START);
  close_.set_margin_top(4);
  close_.set_margin_end(4);
  close_.signal_clicked().connect([this] {
    dismissed_ = true;
    refresh();
  });
  stack_.add_overlay(close_);
  add(stack_);
  stack_.show_all();
  // A parent's show_all() must not reveal the picture while no camera is streaming.
  set_no_show_all(true);
  engineChanges_ = engine_->observe([this] { refresh(); });
  refresh();
}

HostCameraPip::~HostCameraPip() {
  // Ended first, so a placement already posted by the resize handler finds its token dead and
  // leaves this object alone.
  lifetime_.end();
  areaResized_.disconnect();
  engineChanges_.cancel();
  frames_.cancel();
}

void HostCameraPip::refresh() {
  const auto& renderer = engine_->cameraRenderer();
  // The renderer may appear after this view was built, so each refresh looks for it; active()
  // prevents a second subscription.
  if (renderer && !frames_.active())
    frames_ = renderer->observe([this] {
      refresh();
      picture_.queue_draw();
    });
  const bool streaming = renderer && renderer->videoWidth() > 0;
  // A camera shared again after it went away is shown again.
  if (!streaming) dismissed_ = false;
  caption_ = host_texts::cameraCaption(l10n_, engine_->remotePeer());
  set_visible(streaming && !dismissed_);
  place();
}

HostCameraPip::Point HostCameraPip::current() const {
  auto* area = get_parent();
  if (!area) return {};
  return placeIn(area->get_allocated_width(), area->get_allocated_height(), dragged_);
}

void HostCameraPip::place() {
  const Point p = current();
  set_margin_start(static_cast<int>(p.x));
  set_margin_top(static_cast<int>(p.y));
}

void HostCameraPip::on_parent_changed(Gtk::Widget* previous) {
  Gtk::EventBox::on_parent_changed(previous);
  areaResized_.disconnect();
  if (auto* area = get_parent()) {
    auto alive = lifetime_.token();
    areaResized_ = area->signal_size_allocate().connect([this, alive](Gtk::Allocation&) {
      // Posted rather than run at once, because changing margins during the parent's size
      // allocation would ask for a new layout in the middle of the current one.
      currentScheduler()->post([this, alive] {
        if (alive.alive()) place();
      });
    });
  }
}

void HostCameraPip::dragBy(double dx, double dy) {
  // Starts from the clamped position, so a stored place outside the area doesn't swallow the first
  // part of the move.
  const Point from = current();
  dragged_ = Point{from.x + dx, from.y + dy};
  place();
}

bool HostCameraPip::on_button_press_event(GdkEventButton* event) {
  if (event->button != 1) return false;
  // Root coordinates stay steady while the widget itself moves under the pointer.
  pressAt_ = Point{event->x_root, event->y_root};
  pressOrigin_ = current();
  return true;
}

bool HostCameraPip::on_motion_notify_event(GdkEventMotion* event) {
  if (!pressAt_) return false;
  // Always measured from the press: with the picture at x = 608, a press at 500 and the pointer at
  // 470 give 578.
  dragged_ = Point{pressOrigin_.x + event->x_root - pressAt_->x, pressOrigin_.y + event->y_root - pressAt_->y};
  place();
  return true;
}

bool HostCameraPip::on_button_release_event(GdkEventButton*) {
  pressAt_.reset();
  return true;
}

bool HostCameraPip::Picture::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double w = get_allocated_width();
  const double h = get_allocated_height();
  roundRectPath(cr, 0, 0, w, h, 12);
  cr->save();
  cr->clip();
  cr->set_source_rgb(0x0A / 255.0, 0x2A / 255.0, 0x5E / 255.0);
  cr->paint();
  const auto& renderer = pip_.engine_->cameraRenderer();
  if (auto frame = renderer ? renderer->currentFrame() : std::nullopt; frame && frame->pixels && frame->width > 0) {
    auto* data = const_cast<unsigned char*>(frame->pixels->data());
    // The surface wraps the frame's pixels without copying them, so it is finished below while
    // frame still holds them.
    auto image = Cairo::ImageSurface::create(data, Cairo::FORMAT_RGB24, frame->width, frame->height, frame->stride);
    // Cover, mirrored.
    const double s = std::max(w / frame->width, h / frame->height);
    cr->save();
    // Scaling around the centre lets the negative x factor mirror the picture in place. A 640 by
    // 360 frame in 176 by 132 gets s = max(0.275, 0.367) and covers about 235 by 132, cropped left
    // and right.
    cr->translate(w / 2, h / 2);
    cr->scale(-s, s);
    cr->translate(-frame->width / 2.0, -frame->height / 2.0);
    cr->set_source(image, 0, 0);
    Cairo::RefPtr<Cairo::SurfacePattern>::cast_static(cr->get_source())->set_filter(Cairo::FILTER_FAST);
    cr->paint();
    cr->restore();
    image->finish();
  }
  // The caption along the bottom edge.
  cr->set_source_rgba(0, 0, 0, 0.45);
  cr->rectangle(0, h - 22, w, 22);
  cr->fill();
  auto layout = create_pango_layout(pip_.caption_);
  Pango::FontDescription font("Inter Medium 10");
  font.set_absolute_size(10 * PANGO_SCALE);
  layout->set_font_description(font);
  layout->set_width(static_cast<int>((w - 16) * PANGO_SCALE));
  layout->set_ellipsize(Pango::ELLIPSIZE_END);
  cr->set_source_rgb(1, 1, 1);
  cr->move_to(8, h - 22 + 4);
  layout->show_in_cairo_context(cr);
  // Drops the rounded clip before the border; the 0.75 inset, half the line width, keeps the
  // stroke inside the widget.
  cr->restore();
  roundRectPath(cr, 0.75, 0.75, w - 1.5, h - 1.5, 12);
  cr->set_source_rgba(1, 1, 1, 0.6);
  cr->set_line_width(1.5);
  cr->stroke();
  return true;
}

}  // namespace vx
