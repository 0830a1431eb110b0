// SPDX-License-Identifier: GPL-3.0-or-later
// RecentConnectionsCard: the home screen's card of the devices this one
// controlled last, from the session history: up to kMaxRows distinct
// devices, newest first, each a row with the name the device had (or its
// grouped ID), its grouped ID and when it was last connected. A click on a
// row opens the connect sheet for that ID. The card is hidden while the
// history holds no outgoing session, and rows do nothing while this device
// hosts a live session. Main thread only.
#pragma once

#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/ui/common/vx_card.h"
#include "app/ui/common/vx_card_content.h"

namespace vx {

class AppController;
class L10n;

class RecentConnectionsCard : private VxCardContent, public VxCard {
 public:
  static constexpr std::size_t kMaxRows = 5;
  using Connect = std::function<void(const std::string& vxId)>;

  RecentConnectionsCard(const L10n& l10n, Connect connect);

  void update(const AppController& controller, const L10n& l10n);

  struct Row {
    std::string vxId;
    std::unique_ptr<Gtk::Button> button;
    std::unique_ptr<Gtk::Box> texts;
    std::unique_ptr<Gtk::Label> name;
    std::unique_ptr<Gtk::Label> meta;
  };
  const std::vector<Row>& rows() const { return rows_; }

 private:
  Connect connect_;
  std::vector<Row> rows_;
  std::string shownKey_;
};

}  // namespace vx
