// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/common/vx_id_box.h"

namespace vx {

VxIdBox::VxIdBox(const std::string& id, const std::string& copyLabel, const std::string& copiedLabel,
                 std::function<void()> copy)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8),
      copyLabel_(copyLabel),
      copiedLabel_(copiedLabel),
      copy_(std::move(copy)) {
  get_style_context()->add_class("vx-id-box");
  idLabel_.get_style_context()->add_class("vx-id-text");
  setId(id);
  pack_start(idLabel_, true, true);

  copiedBox_.get_style_context()->add_class("vx-copied");
  tick_.get_style_context()->add_class("vx-copied");
  copiedLabel_.get_style_context()->add_class("vx-copied");
  copiedBox_.pack_start(tick_, false, false);
  copiedBox_.pack_start(copiedLabel_, false, false);
  stack_.add(copyLabel_, "copy");
  stack_.add(copiedBox_, "copied");
  stack_.set_transition_type(Gtk::STACK_TRANSITION_TYPE_CROSSFADE);
  stack_.set_transition_duration(120);
  // The button fits the visible face instead of the wider one, and with interpolation off its size
  // changes at once while the faces cross-fade.
  stack_.set_homogeneous(false);
  stack_.set_interpolate_size(false);
  button_.get_style_context()->add_class("vx-text-button");
  button_.set_relief(Gtk::RELIEF_NONE);
  button_.set_valign(Gtk::ALIGN_CENTER);
  button_.add(stack_);
  button_.signal_clicked().connect([this] { press(); });
  pack_end(button_, false, false);
  show_all();
  // A stack only switches to a visible child, so this follows show_all.
  stack_.set_visible_child("copy");
}

void VxIdBox::setId(const std::string& id) { idLabel_.setText(id.empty() ? kEmptyId : id); }

void VxIdBox::setLabels(const std::string& copyLabel, const std::string& copiedLabel) {
  copyLabel_.set_text(copyLabel);
  copiedLabel_.set_text(copiedLabel);
}

void VxIdBox::press() {
  if (copy_) copy_();
  stack_.set_visible_child("copied");
  // Finished waits remove themselves; the box's destruction cancels the rest.
  waits_.emplace_back();
  // The list node exists before the timer starts, so the callback can capture its position; list
  // iterators stay valid while other waits come and go. With presses at 0 and 0.8 s, the label
  // returns at 1.2 s, and the second wait ends at 2.0 s without a visible change.
  auto it = std::prev(waits_.end());
  *it = Timer::once(kCopiedFor, [this, it] {
    stack_.set_visible_child("copy");
    waits_.erase(it);
  });
}

}  // namespace vx
