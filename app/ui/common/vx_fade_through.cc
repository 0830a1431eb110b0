// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/common/vx_fade_through.h"

namespace vx {

VxFadeThrough::VxFadeThrough(const std::vector<Gtk::Widget*>& pages, int selected)
    : selected_(selected), shown_(selected) {
  set_transition_type(Gtk::STACK_TRANSITION_TYPE_NONE);
  set_homogeneous(true);
  for (std::size_t i = 0; i < pages.size(); ++i) {
    bins_.push_back(std::make_unique<VxAnimatedBin>(*pages[i]));
    add(*bins_.back(), std::to_string(i));
    bins_.back()->show();
  }
  // With pages present, the initial index must be a valid position in the list; an empty list
  // leaves nothing to show.
  if (!bins_.empty()) set_visible_child(*bins_[shown_]);
}

void VxFadeThrough::show(int index) {
  shown_ = index;
  set_visible_child(*bins_[index]);
}

void VxFadeThrough::setSelected(int index) {
  if (index < 0 || index >= static_cast<int>(bins_.size())) return;
  selected_ = index;
  // While an animation runs, choosing the shown page still goes on, because that page may be
  // fading out.
  if (index == shown_ && !anim_.running()) return;
  if (VxMotion::reduced()) {
    anim_.stop();
    // An interrupted fade can leave a bin part transparent or shifted, so every bin is put back in
    // place.
    for (auto& b : bins_) {
      b->set_opacity(1);
      b->setTranslateY(0);
    }
    show(index);
    return;
  }
  VxAnimatedBin& current = *bins_[shown_];
  // Starting at the present opacity avoids a jump: a fade-in interrupted at 0.6 fades out from
  // 0.6.
  anim_.run(
      current, current.get_opacity(), 0.0, kFadeOut, VxCurves::easeIn, [&current](double v) { current.set_opacity(v); },
      [this] {
        // The switcher still exists: this animation dies with it.
        bins_[shown_]->set_opacity(1);
        VxAnimatedBin& next = *bins_[selected_];
        show(selected_);
        anim_.run(next, 0.0, 1.0, kFadeIn, VxCurves::easeOutCubic, [&next](double v) {
          next.set_opacity(v);
          // At a height of 500 the page starts 6 units low, is 3 low at v = 0.5 and ends in place.
          next.setTranslateY(0.012 * next.get_allocated_height() * (1 - v));
        });
      });
}

}  // namespace vx
