// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/home/home_screen.h"

#include "app/l10n/l10n_keys.h"
#include "app/state/app_controller.h"
#include "app/theme/vx_presentation.h"
#include "app/ui/home/home_style.h"
#include "app/ui/home/invitation_dialog.h"
#include "base/scheduler.h"
#include "protocol/vx_ids.h"

namespace vx {

namespace k = L10nKey;

// Builds the home page and keeps its cards in step with the controller and the language. A change
// in either runs refresh(), which pushes the current state into the cards and swaps the second one
// when hosting starts or ends. Card clicks come back through callbacks that either act on the
// controller or go to the owner's Actions. lifetime_ is declared before the cards because their
// callbacks take tokens from it during construction.
HomeScreen::HomeScreen(std::shared_ptr<AppController> controller, LocaleState& locale, Actions actions)
    : controller_(std::move(controller)),
      locale_(locale),
      actions_(std::move(actions)),
      device_(locale.l10n(),
              DeviceCard::Actions{
                  .copyId =
                      [this] {
                        spawn(controller_->copyToClipboard(VxIds::format(controller_->identity().vxId())),
                              "copy failed: ");
                      },
                  .share = [this] { share(); },
                  .renew = [this] { spawn(controller_->incoming().renewSessionPassword(), "renew failed: "); },
                  .openPermissions =
                      [this] {
                        if (actions_.openPermissions) actions_.openPermissions();
                      }}),
      control_(locale.l10n(),
               [this](std::optional<std::vector<SessionRight>> rights) { connectFromCard(std::move(rights)); }),
      addressBook_(
          locale.l10n(),
          [this, alive = lifetime_.token()](const Contact& contact) {
            if (alive.alive() && actions_.showConnectSheet) {
              actions_.showConnectSheet(ConnectSheetRequest{contact.vxId, contact, std::nullopt, std::nullopt});
            }
          },
          [this, alive = lifetime_.token()](std::shared_ptr<SessionEngine> engine) {
            if (alive.alive() && actions_.openSession) actions_.openSession(std::move(engine));
          }),
      recent_(locale.l10n(), [this, alive = lifetime_.token()](const std::string& vxId) {
        if (alive.alive() && actions_.showConnectSheet)
          actions_.showConnectSheet(ConnectSheetRequest{vxId, std::nullopt, std::nullopt, std::nullopt});
      }) {
  HomeStyle::install();
  set_name("vx-home-screen");
  get_style_context()->add_class("vx-page");
  // External: the page's minimum width never holds the window wider; a
  // narrow page stacks the cards instead.
  set_policy(Gtk::POLICY_EXTERNAL, Gtk::POLICY_AUTOMATIC);
  page_.get_style_context()->add_class("vx-page");
  page_.set_margin_start(24);
  page_.set_margin_end(24);
  page_.set_margin_top(24);
  page_.set_margin_bottom(24);
  top_.set_homogeneous(true);
  device_.set_valign(Gtk::ALIGN_START);
  control_.set_valign(Gtk::ALIGN_START);
  top_.pack_start(device_, Gtk::PACK_EXPAND_WIDGET);
  top_.pack_start(control_, Gtk::PACK_EXPAND_WIDGET);
  page_.pack_start(top_, Gtk::PACK_SHRINK);
  page_.pack_start(recent_, Gtk::PACK_SHRINK);
  page_.pack_start(addressBook_, Gtk::PACK_SHRINK);
  add(page_);
  show_all();
  // The subscriptions are taken once the cards exist, since refresh() touches them all; the direct
  // call below fills the page without waiting for a change.
  controllerSub_ = controller_->observe([this] { refresh(); });
  localeSub_ = locale_.observe([this] { refresh(); });
  refresh();
}

// Runs before the members are destroyed, so a posted layout or a card callback that fires later
// sees a dead token and leaves the screen alone.
HomeScreen::~HomeScreen() { lifetime_.end(); }

void HomeScreen::refresh() {
  const L10n& l10n = locale_.l10n();
  device_.update(*controller_, l10n);
  control_.update(l10n);
  auto live = controller_->sessions().liveHostSessions();
  if (!live.empty()) {
    // The hosted card is created on the first refresh with a live session and kept while one
    // remains; later refreshes just update it.
    if (!hosted_) {
      hosted_ = std::make_unique<HostedSessionCard>(controller_, l10n);
      hosted_->set_valign(Gtk::ALIGN_START);
      top_.pack_start(*hosted_, Gtk::PACK_EXPAND_WIDGET);
      hosted_->show();
      // The control card stays alive, hidden, so that its field keeps its text.
      control_.set_no_show_all(true);
      control_.hide();
    }
    hosted_->update(live, l10n);
  } else if (hosted_) {
    // Taken out of the row before it is destroyed, and the control card may be shown again.
    top_.remove(*hosted_);
    hosted_.reset();
    control_.set_no_show_all(false);
    control_.show();
  }
  recent_.update(*controller_, l10n);
  addressBook_.update(*controller_, l10n);
  layout(pageWidth() >= kSideBySideWidth);
}

void HomeScreen::layout(bool sideBySide) {
  // layoutKnown_ lets the first call through even when it asks for the value sideBySide_ starts
  // with.
  if (layoutKnown_ && sideBySide == sideBySide_) return;
  layoutKnown_ = true;
  sideBySide_ = sideBySide;
  top_.set_orientation(sideBySide ? Gtk::ORIENTATION_HORIZONTAL : Gtk::ORIENTATION_VERTICAL);
  // Equal shares suit two columns; when stacked, they would stretch the shorter card to the height
  // of the taller.
  top_.set_homogeneous(sideBySide);
}

void HomeScreen::on_size_allocate(Gtk::Allocation& allocation) {
  Gtk::ScrolledWindow::on_size_allocate(allocation);
  const bool wanted = pageWidth() >= kSideBySideWidth;
  // Ends the cycle of allocation and relayout. At a width of 650 with the cards side by side, a
  // layout is posted; the allocation that follows finds the wanted state equal to sideBySide_ and
  // posts nothing.
  if (layoutKnown_ && wanted == sideBySide_) return;
  // Not while GTK lays widgets out: next turn.
  currentScheduler()->post([this, alive = lifetime_.token()] {
    // The width is measured again because it may have changed since the post.
    if (alive.alive()) layout(pageWidth() >= kSideBySideWidth);
  });
}

void HomeScreen::connectFromCard(std::optional<std::vector<SessionRight>> rights) {
  // Normalised before the check, so that an ID typed in groups is judged by its plain form, which
  // is also what the sheet receives.
  const std::string id = VxIds::normalize(control_.idField().text());
  if (!VxIds::isValid(id)) {
    if (Gtk::Window* w = window()) showVxSnack(*w, locale_.l10n()[k::idDoesNotExist]);
    return;
  }
  if (actions_.showConnectSheet) actions_.showConnectSheet(ConnectSheetRequest{id, std::nullopt, std::nullopt, rights});
}

void HomeScreen::share() {
  Gtk::Window* w = window();
  if (!w) return;
  spawn(InvitationDialog::show(*w, controller_, locale_.l10n()), "invitation failed: ");
}

Gtk::Window* HomeScreen::window() {
  Gtk::Widget* top = get_toplevel();
  // get_toplevel() returns the topmost ancestor even when the page is not inside a window, hence
  // the second test.
  if (!top || !top->get_is_toplevel()) return nullptr;
  return dynamic_cast<Gtk::Window*>(top);
}

int HomeScreen::pageWidth() {
  // GTK reports a width of 1 for a widget that has not been allocated yet. In a window 900 wide
  // the first refresh() therefore already picks side by side; without a window the result is 0,
  // which stacks the cards.
  const int width = get_allocated_width();
  // Not laid out yet: the window's width is the best guess.
  if (width > 1) return width;
  Gtk::Window* w = window();
  if (!w) return 0;
  int windowWidth = 0;
  int windowHeight = 0;
  w->get_size(windowWidth, windowHeight);
  return windowWidth;
}

}  // namespace vx
