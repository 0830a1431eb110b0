// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/common/vx_splash_mark.h"

#include "app/ui/common/vx_splash_painter.h"

namespace vx {

// Drives one value, t_, from which both the drawn mark and the name's fade and rise follow.
// start() animates it and setT() sets it by hand; both call apply(), which moves the name and
// queues a repaint of the canvas, whose draw handler computes the frame from t_ again.
VxSplashMark::VxSplashMark() : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 22), name_("Vexel") {
  set_halign(Gtk::ALIGN_CENTER);
  set_valign(Gtk::ALIGN_CENTER);
  canvas_.set_size_request(int(kMarkSize), int(kMarkSize));
  canvas_.set_halign(Gtk::ALIGN_CENTER);
  canvas_.signal_draw().connect([this](const Cairo::RefPtr<Cairo::Context>& cr) {
    VxSplashPainter::paint(cr, kMarkSize, VxSplashPainter::frameAt(t_, reduced_));
    return true;
  });
  name_.get_style_context()->add_class("vx-splash-name");
  nameBin_.setChild(&name_);
  pack_start(canvas_, false, false);
  pack_start(nameBin_, false, false);
  show_all();
  apply();
}

void VxSplashMark::setT(double t) {
  // Stopped first, or the next animation step would overwrite the given t.
  anim_.stop();
  t_ = t;
  apply();
}

void VxSplashMark::start(std::function<void()> onFinished) {
  reduced_ = VxMotion::reduced();
  // Linear, because frameAt() gives the elements their own segments and curves.
  anim_.run(
      *this, 0.0, 1.0, kDuration, VxCurves::linear,
      [this](double v) {
        t_ = v;
        apply();
      },
      std::move(onFinished));
}

void VxSplashMark::apply() {
  const auto frame = VxSplashPainter::frameAt(t_, reduced_);
  nameBin_.set_opacity(frame.name);
  nameBin_.setTranslateY(10 * (1 - frame.name));
  canvas_.queue_draw();
}

}  // namespace vx
