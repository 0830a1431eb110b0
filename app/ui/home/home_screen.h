// SPDX-License-Identifier: GPL-3.0-or-later
// HomeScreen: the first page. It scrolls vertically with 24 units of margin
// and holds three cards: "This device" (DeviceCard) and, beside it when the
// page is at least 700 wide or under it otherwise, "Control a device"
// (ControlCard), replaced by the hosted-session card while this device hosts
// a live session; the address-book card (AddressBookCard) follows across
// the full width. Connecting from the control card checks the ID ("This ID
// does not exist." otherwise) and hands it, with the rights asked for, to
// the connect sheet. It follows the controller and the language. Main
// thread only.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/window.h>

#include <functional>
#include <memory>

#include "app/l10n/locale_state.h"
#include "app/ui/home/address_book_card.h"
#include "app/ui/home/connect_sheet_request.h"
#include "app/ui/home/control_card.h"
#include "app/ui/home/device_card.h"
#include "app/ui/home/recent_connections_card.h"
#include "app/ui/host/hosted_session_card.h"
#include "base/lifetime.h"
#include "base/stream.h"

namespace vx {

class AppController;

class HomeScreen : public Gtk::ScrolledWindow {
 public:
  static constexpr int kSideBySideWidth = 700;
  static constexpr int kGap = 18;

  struct Actions {
    std::function<void(ConnectSheetRequest)> showConnectSheet;
    std::function<void(std::shared_ptr<SessionEngine>)> openSession;
    std::function<void()> openPermissions;
  };

  HomeScreen(std::shared_ptr<AppController> controller, LocaleState& locale, Actions actions);
  ~HomeScreen() override;

  bool sideBySide() const { return sideBySide_; }
  bool showsHostedCard() const { return hosted_ != nullptr; }
  DeviceCard& deviceCard() { return device_; }
  ControlCard& controlCard() { return control_; }
  HostedSessionCard* hostedCard() { return hosted_.get(); }
  AddressBookCard& addressBookCard() { return addressBook_; }
  RecentConnectionsCard& recentCard() { return recent_; }

 protected:
  void on_size_allocate(Gtk::Allocation& allocation) override;

 private:
  void refresh();
  void layout(bool sideBySide);
  void connectFromCard(std::optional<std::vector<SessionRight>> rights);
  void share();
  Gtk::Window* window();
  int pageWidth();

  Lifetime lifetime_;
  std::shared_ptr<AppController> controller_;
  LocaleState& locale_;
  Actions actions_;
  Gtk::Box page_{Gtk::ORIENTATION_VERTICAL, kGap};
  Gtk::Box top_{Gtk::ORIENTATION_HORIZONTAL, kGap};
  DeviceCard device_;
  ControlCard control_;
  std::unique_ptr<HostedSessionCard> hosted_;
  AddressBookCard addressBook_;
  RecentConnectionsCard recent_;
  bool sideBySide_ = true;
  bool layoutKnown_ = false;
  Subscription controllerSub_;
  Subscription localeSub_;
};

}  // namespace vx
