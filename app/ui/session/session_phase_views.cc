// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/session/session_phase_views.h"

namespace vx {

SessionConnectingView::SessionConnectingView(const std::string& cancelLabel, std::function<void()> onCancel)
    : SessionMessageColumn(16), VxCentered(column_), cancel_(cancelLabel, std::move(onCancel)) {
  get_style_context()->add_class("vx-session-message");
  ring_.set_size_request(36, 36);
  ring_.start();
  text_.get_style_context()->add_class("vx-session-message-text");
  text_.set_justify(Gtk::JUSTIFY_CENTER);
  text_.set_line_wrap(true);
  cancel_.set_halign(Gtk::ALIGN_CENTER);
  column_.pack_start(ring_, Gtk::PACK_SHRINK);
  column_.pack_start(text_, Gtk::PACK_SHRINK);
  column_.pack_start(cancel_, Gtk::PACK_SHRINK);
  show_all();
}

void SessionConnectingView::setText(const std::string& text) {
  // The screen calls this on every refresh while connecting, so an unchanged text is skipped to
  // spare GTK a new layout.
  if (text_.get_text() != text) text_.set_text(text);
}

SessionFinalView::SessionFinalView(bool failed, const std::string& reason, std::optional<std::string> sessionWith,
                                   const std::string& closeLabel, std::function<void()> onClose)
    : SessionMessageColumn(12),
      VxCentered(column_),
      failed_(failed),
      icon_(failed ? VxIconKind::alert : VxIconKind::checkCircle, 40),
      reason_(reason),
      close_(closeLabel, std::move(onClose)) {
  get_style_context()->add_class("vx-session-message");
  icon_.get_style_context()->add_class(failed ? "vx-session-icon-failed" : "vx-session-icon-ended");
  reason_.get_style_context()->add_class("vx-session-message-title");
  reason_.set_justify(Gtk::JUSTIFY_CENTER);
  reason_.set_line_wrap(true);
  reason_.set_max_width_chars(48);
  reason_.set_selectable(false);
  column_.pack_start(icon_, Gtk::PACK_SHRINK);
  column_.pack_start(reason_, Gtk::PACK_SHRINK);
  // Without a value no label is made, and sessionWith() returns null. Packing it here places it
  // between the reason and Close.
  if (sessionWith) {
    sessionWith_.emplace(*sessionWith);
    sessionWith_->get_style_context()->add_class("vx-session-message-text");
    column_.pack_start(*sessionWith_, Gtk::PACK_SHRINK);
  }
  close_.set_halign(Gtk::ALIGN_CENTER);
  close_.set_margin_top(8);
  column_.pack_start(close_, Gtk::PACK_SHRINK);
  show_all();
}

}  // namespace vx
