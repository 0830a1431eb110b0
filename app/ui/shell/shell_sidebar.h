// SPDX-License-Identifier: GPL-3.0-or-later
// ShellSidebar: the wide layout's navigation column (64 wide when compact,
// 200 otherwise): the mark and, when not compact, the product name; one
// item per page; the open outgoing sessions under a "Sessions" heading
// (omitted when compact); and at the bottom, above a line, the status dot
// with, when not compact, the status label and the version. The status dot
// and the page items live as long as the sidebar, so the dot's halo pulses
// only on real changes; session rows are remade when the list of sessions
// changes. Main thread only.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/ui/common/vx_mark.h"
#include "app/ui/common/vx_online_dot.h"
#include "app/ui/shell/shell_side_item.h"
#include "app/ui/shell/shell_status.h"

namespace vx {

class SessionEngine;

class ShellSidebar : public Gtk::Box {
 public:
  static constexpr int kCompactWidth = 64;
  static constexpr int kWidth = 200;
  static constexpr double kStatusDotSize = 8;

  struct Page {
    VxIconKind icon;
    std::string label;
  };
  struct Session {
    std::shared_ptr<SessionEngine> engine;
    std::string label;
    bool connected = false;
  };
  struct Model {
    std::vector<Page> pages;
    int selected = 0;
    std::string sessionsHeading;
    std::vector<Session> sessions;
    ShellStatus status;
    std::string versionText;
  };

  ShellSidebar(bool compact, std::function<void(int)> onSelect,
               std::function<void(std::shared_ptr<SessionEngine>)> onOpenSession);

  void update(const Model& model);

  bool compact() const { return compact_; }
  const std::vector<std::unique_ptr<ShellSideItem>>& pageItems() const { return pageItems_; }
  const std::vector<std::unique_ptr<ShellSideItem>>& sessionItems() const { return sessionItems_; }
  Gtk::Label& sessionsHeading() { return heading_; }
  Gtk::Label& productName() { return name_; }
  VxOnlineDot& statusDot() { return statusDot_; }
  Gtk::Label& statusLabel() { return statusLabel_; }
  Gtk::Label& versionLabel() { return version_; }

 private:
  void rebuildPages(const std::vector<Page>& pages);
  void rebuildSessions(const std::vector<Session>& sessions);

  bool compact_;
  std::function<void(int)> onSelect_;
  std::function<void(std::shared_ptr<SessionEngine>)> onOpenSession_;

  Gtk::Box header_{Gtk::ORIENTATION_HORIZONTAL, 8};
  VxMark mark_{24};
  Gtk::Label name_;
  Gtk::Box items_{Gtk::ORIENTATION_VERTICAL, 2};
  Gtk::Label heading_;
  Gtk::Box sessions_{Gtk::ORIENTATION_VERTICAL, 2};
  Gtk::Box footer_{Gtk::ORIENTATION_VERTICAL, 4};
  Gtk::Box statusRow_{Gtk::ORIENTATION_HORIZONTAL, 6};
  VxOnlineDot statusDot_{false, kStatusDotSize};
  Gtk::Label statusLabel_;
  Gtk::Label version_;

  std::vector<std::unique_ptr<ShellSideItem>> pageItems_;
  std::vector<std::unique_ptr<ShellSideItem>> sessionItems_;
  std::vector<const SessionEngine*> shownSessions_;
};

}  // namespace vx
