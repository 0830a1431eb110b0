// SPDX-License-Identifier: GPL-3.0-or-later
// SessionToolbar: the strip above the session: the status chip (online dot
// and connection text), then either the session's tools or, while the
// floating control carries the tools, just the session's title, and at the
// right the compact End button. The tools that do not fit the width wait
// behind a "More" button at the end of the row (SessionToolRow), whose menu
// lists them. Tool buttons are rebuilt only when the list they show
// changes. Main thread.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/ui/common/vx_danger_button.h"
#include "app/ui/common/vx_online_dot.h"
#include "app/ui/session/session_tool_button.h"
#include "app/ui/session/session_tool_row.h"
#include "app/ui/session/session_tools.h"

namespace vx {

class SessionToolbar : public Gtk::Box {
 public:
  using OnTool = std::function<void(SessionCommand)>;
  // The More button: the tools that did not fit, in order.
  using OnMore = std::function<void(std::vector<SessionTool>)>;

  SessionToolbar(OnTool onTool, std::function<void()> onEnd, OnMore onMore = {});

  void setStatus(bool connected, const std::string& text);
  // The tools, or the title alone (floating control on).
  void setTools(const std::vector<SessionTool>& tools);
  void setTitle(const std::string& title);
  void setEndLabel(const std::string& label);
  void setMoreLabel(const std::string& label);
  // The tools behind More at the last allocation.
  std::vector<SessionTool> overflow() const;
  SessionToolButton& moreButton() { return *more_; }

  const std::string& statusText() const { return statusText_; }
  const std::vector<std::unique_ptr<SessionToolButton>>& buttons() const { return buttons_; }
  SessionToolButton* button(SessionCommand command) const;
  Gtk::Label& title() { return title_; }
  VxDangerButton& endButton() { return end_; }

 private:
  OnTool onTool_;
  Gtk::Box chip_{Gtk::ORIENTATION_HORIZONTAL, 6};
  VxOnlineDot dot_{false, 8};
  Gtk::Label status_;
  std::string statusText_;
  OnMore onMore_;
  // Before the row, which holds it and goes first.
  std::unique_ptr<SessionToolButton> more_;
  SessionToolRow row_;
  Gtk::Label title_;
  VxDangerButton end_;
  std::vector<std::unique_ptr<SessionToolButton>> buttons_;
  std::vector<SessionTool> shown_;
  bool titleMode_ = false;
};

}  // namespace vx
