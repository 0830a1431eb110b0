// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/common/vx_card.h"

namespace vx {

VxCard::VxCard(Gtk::Widget& content, Options options) : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12) {
  get_style_context()->add_class("vx-card");
  // The inset is a margin of an inner box so that each card chooses its own.
  auto pad = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12));
  pad->set_margin_start(options.insetX);
  pad->set_margin_end(options.insetX);
  pad->set_margin_top(options.insetY);
  pad->set_margin_bottom(options.insetY);
  pack_start(*pad, true, true);
  // The title decides whether there is a header at all: without it a subtitle or action in the
  // options is ignored.
  if (options.title) {
    title_ = std::make_unique<Gtk::Label>(*options.title);
    title_->get_style_context()->add_class("vx-title-medium");
    title_->set_xalign(0);
    titles_.pack_start(*title_, false, false);
    if (options.subtitle) {
      subtitle_ = std::make_unique<Gtk::Label>(*options.subtitle);
      subtitle_->get_style_context()->add_class("vx-body-small");
      subtitle_->set_xalign(0);
      titles_.pack_start(*subtitle_, false, false);
    }
    header_.pack_start(titles_, true, true);
    if (options.action) {
      action_ = std::make_unique<VxGhostButton>(options.action->first, options.action->second);
      action_->set_valign(Gtk::ALIGN_CENTER);
      header_.pack_end(*action_, false, false);
    }
    pad->pack_start(header_, false, false);
  }
  content.set_vexpand(options.expand);
  pad->pack_start(content, options.expand, options.expand);
  // This also shows the caller's content and its children.
  show_all();
}

void VxCard::setTitle(const std::string& title) {
  if (title_) title_->set_text(title);
}

void VxCard::setSubtitle(const std::string& subtitle) {
  if (subtitle_) subtitle_->set_text(subtitle);
}

}  // namespace vx
