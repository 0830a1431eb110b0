// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/settings/id_list_field.h"

#include <atkmm/object.h>

#include <algorithm>

#include "protocol/vx_ids.h"

namespace vx {

namespace {
// The 16 added to the line heights is the top and bottom margin of 8 each, giving 56 for two lines
// and 76 for three.
constexpr int kLineHeight = 20;
}  // namespace

IdListField::IdListField(Changed changed) : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 6), changed_(std::move(changed)) {
  get_style_context()->add_class("vx-id-list");
  label_.get_style_context()->add_class("vx-input-label");
  label_.set_xalign(0);
  view_.get_style_context()->add_class("vx-text-area");
  view_.set_wrap_mode(Gtk::WRAP_NONE);
  view_.set_left_margin(12);
  view_.set_right_margin(12);
  view_.set_top_margin(8);
  view_.set_bottom_margin(8);
  // Tab moves the focus on instead of inserting a character, and so also ends the editing.
  view_.set_accepts_tab(false);
  view_.set_input_purpose(Gtk::INPUT_PURPOSE_DIGITS);
  scroller_.get_style_context()->add_class("vx-text-area-frame");
  scroller_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  // Two to three visible lines, then it scrolls.
  scroller_.set_min_content_height(2 * kLineHeight + 16);
  scroller_.set_max_content_height(3 * kLineHeight + 16);
  scroller_.set_propagate_natural_height(true);
  scroller_.add(view_);
  hint_.get_style_context()->add_class("vx-text-area-hint");
  hint_.set_halign(Gtk::ALIGN_START);
  hint_.set_valign(Gtk::ALIGN_START);
  hint_.set_margin_start(13);
  hint_.set_margin_top(9);
  overlay_.add(scroller_);
  overlay_.add_overlay(hint_);
  // Lets clicks on the hint reach the text area beneath it.
  overlay_.set_overlay_pass_through(hint_, true);
  pack_start(label_, false, false);
  pack_start(overlay_, false, false);
  view_.get_buffer()->signal_changed().connect([this] { updateHint(); });
  view_.signal_focus_in_event().connect([this](GdkEventFocus*) {
    scroller_.get_style_context()->add_class("vx-focused");
    // Returning false lets GTK's own focus handling run as well.
    return false;
  });
  view_.signal_focus_out_event().connect([this](GdkEventFocus*) {
    scroller_.get_style_context()->remove_class("vx-focused");
    commit();
    return false;
  });
  show_all();
}

void IdListField::setLabel(const std::string& label) {
  label_.set_text(label);
  view_.get_accessible()->set_name(label);
}

std::string IdListField::text() const { return view_.get_buffer()->get_text(); }

void IdListField::setText(const std::string& text) { view_.get_buffer()->set_text(text); }

void IdListField::updateHint() { hint_.set_visible(view_.get_buffer()->size() == 0); }

void IdListField::setIds(const std::vector<std::string>& ids) {
  if (view_.has_focus()) return;
  const std::string shown = format(ids);
  // Equal text is not written again, which leaves the buffer and its cursor alone.
  if (text() != shown) setText(shown);
}

// Runs the callback even when the list is unchanged or empty. The IDs are formatted before they
// are moved into the callback.
void IdListField::commit() {
  auto ids = parse(text());
  setText(format(ids));
  if (changed_) changed_(std::move(ids));
}

std::vector<std::string> IdListField::parse(std::string_view text) {
  std::vector<std::string> ids;
  std::size_t start = 0;
  // The bound is inclusive, so empty text or a trailing separator gives one last empty piece,
  // which the length test drops. "123 456 789,12;123456789" gives just "123456789": the second
  // piece is too short and the third a duplicate.
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find_first_of("\n,;", start), text.size());
    std::string id = VxIds::normalize(text.substr(start, end - start));
    if (id.size() == VxIds::kLength && std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
    start = end + 1;
  }
  return ids;
}

std::string IdListField::format(const std::vector<std::string>& ids) {
  std::string out;
  for (const auto& id : ids) {
    if (!out.empty()) out += "\n";
    out += VxIds::format(id);
  }
  return out;
}

}  // namespace vx
