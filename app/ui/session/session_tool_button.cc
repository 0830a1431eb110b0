// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/session/session_tool_button.h"

namespace vx {

SessionToolButton::SessionToolButton(const SessionTool& tool, std::function<void()> action)
    : command_(tool.command), active_(tool.active), badge_(tool.badge), icon_(tool.icon, 14), label_(tool.label) {
  auto style = get_style_context();
  style->add_class("vx-session-tool");
  if (tool.active) style->add_class("vx-active");
  set_relief(Gtk::RELIEF_NONE);
  set_focus_on_click(false);
  set_tooltip_text(tool.label);
  label_.get_style_context()->add_class("vx-session-tool-label");
  row_.pack_start(icon_, Gtk::PACK_SHRINK);
  row_.pack_start(label_, Gtk::PACK_SHRINK);
  // A count of zero or less creates no pill. The member owns the label, and the row only displays
  // it.
  if (tool.badge > 0) {
    pill_ = std::make_unique<Gtk::Label>(std::to_string(tool.badge));
    pill_->get_style_context()->add_class("vx-session-tool-badge");
    row_.pack_start(*pill_, Gtk::PACK_SHRINK);
  }
  add(row_);
  show_all();
  signal_clicked().connect(action);
}

}  // namespace vx
