// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/tray/tray_service.h"

#include <string_view>

#include "app/state/app_controller.h"
#include "protocol/vx_ids.h"

namespace vx {

namespace {

using Item = rt::TrayMenuItem;
using Kind = rt::TrayMenuItem::Kind;

// Derives the whole tray menu from controller state and hands it to the tray only when it differs
// from the one shown. Controller notifications pass through scheduleRefresh to applyBackgroundMode
// and rebuildMenu. Clicks come back as item keys, which onTrayMenuItemClick turns into spawned
// tasks. install() has to come first, because no menu is handed over before the labels and the
// installed flag are set; dispose() undoes the wiring. Connecting and reconnecting sessions count
// as active for the end-all item, while the status line counts connected ones only.
bool isActive(SessionPhase phase) {
  return phase == SessionPhase::connecting || phase == SessionPhase::connected || phase == SessionPhase::reconnecting;
}

// Returns a view into the argument, which must outlive it. For two spaces, "Ann" and one space,
// first is 2 and the last match is 4, so the length is 4 - 2 + 1 = 3. A text of blanks only gives
// an empty view, which makes controllerName fall back to the ID.
std::string_view trimmed(std::string_view s) {
  constexpr std::string_view kSpace = " \t\n\r\f\v";
  auto first = s.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(kSpace) - first + 1);
}

// The name the status line gives a controlling peer: its name, or its ID
// grouped by threes when it has none.
std::string controllerName(const SessionEngine& engine) {
  const auto& peer = engine.remotePeer();
  if (!peer) return "";
  auto name = trimmed(peer->name);
  return name.empty() ? VxIds::format(peer->vxId) : std::string(name);
}

// The last two values are the checkbox state and the disabled flag: an info line is always
// disabled, so it only displays text.
Item info(std::string key, std::string label) {
  return Item{std::move(key), std::move(label), Kind::Normal, false, true};
}
Item action(std::string key, std::string label, bool disabled = false) {
  return Item{std::move(key), std::move(label), Kind::Normal, false, disabled};
}
Item separator() { return Item{"", "", Kind::Separator, false, true}; }

}  // namespace

std::shared_ptr<TrayService> TrayService::create(std::shared_ptr<AppController> controller,
                                                 std::shared_ptr<rt::Tray> tray,
                                                 std::shared_ptr<rt::WindowManager> window) {
  // The constructor is private, so std::make_shared cannot reach it. Shared ownership is required,
  // since install() uses weak_from_this() and the actions use shared_from_this().
  return std::shared_ptr<TrayService>(new TrayService(std::move(controller), std::move(tray), std::move(window)));
}

TrayService::TrayService(std::shared_ptr<AppController> controller, std::shared_ptr<rt::Tray> tray,
                         std::shared_ptr<rt::WindowManager> window)
    : controller_(std::move(controller)), tray_(std::move(tray)), window_(std::move(window)) {}

// dispose() clears installed_, so an icon it has already removed is not destroyed a second time.
TrayService::~TrayService() {
  // Never disposed (the shell went away abruptly): the icon must not stay.
  if (installed_ && tray_) tray_->destroy();
}

Task<void> TrayService::install(TrayLabels labels) {
  labels_ = std::move(labels);
  if (!installed_) {
    // rebuildMenu() does nothing until this is set. A later install() skips the wiring, so no
    // handler is connected twice.
    installed_ = true;
    // The service owns a share of the tray and the window, so handlers holding a strong pointer
    // back could keep all of them alive in a cycle.
    std::weak_ptr<TrayService> weak = weak_from_this();
    if (tray_) {
      trayClicks_ = tray_->onMenuItemClick([weak](const std::string& key) {
        if (auto self = weak.lock()) self->onTrayMenuItemClick(key);
      });
    }
    if (window_) {
      closeRequests_ = window_->onCloseRequest([weak] {
        if (auto self = weak.lock()) self->onWindowClose();
      });
    }
    // Captures this directly, so the subscription must not outlive the service; dispose() cancels
    // it. The controller is used without a null check and is required, unlike the tray and the
    // window.
    controllerChanges_ = controller_->observe([this] { scheduleRefresh(); });
    if (tray_) tray_->setIcon(kIconName);
  }
  applyBackgroundMode();
  rebuildMenu();
  co_return;
}

Task<void> TrayService::updateLabels(TrayLabels labels) {
  labels_ = std::move(labels);
  if (installed_) rebuildMenu();
  co_return;
}

// Each notification restarts the delay: changes at 0, 100 and 200 ms give one refresh at about 350
// ms.
void TrayService::scheduleRefresh() {
  // Replacing the timer cancels the pending one.
  refreshTimer_ = Timer::once(kRefreshDelay, [this] {
    applyBackgroundMode();
    rebuildMenu();
  });
}

void TrayService::applyBackgroundMode() {
  bool wanted = controller_->settings().runInBackground;
  // closePrevention_ starts as false, so a setting that is off from the start sends nothing to the
  // window.
  if (wanted == closePrevention_) return;
  closePrevention_ = wanted;
  if (window_) window_->setPreventClose(wanted);
}

void TrayService::rebuildMenu() {
  if (!labels_ || !installed_ || !tray_) return;
  // Handing over a menu rebuilds and re-exports it on the bus: only for a
  // change of what it shows.
  std::vector<rt::TrayMenuItem> items = menuItems();
  if (shownMenu_ && *shownMenu_ == items) return;
  tray_->setContextMenu(items);
  shownMenu_ = std::move(items);
}

// The first match wins: a connected host session, then the number of connected outgoing ones, then
// incoming access switched off, then signaling. With one controlling peer and two outgoing
// sessions, the line names the peer.
std::string TrayService::statusLine() const {
  if (!labels_) return "";
  const auto& c = *controller_;
  for (const auto& engine : c.sessions().hostSessions()) {
    if (engine->phase() == SessionPhase::connected) return labels_->controlledBy(controllerName(*engine));
  }
  long long outgoing = 0;
  for (const auto& engine : c.sessions().clientSessions()) outgoing += engine->phase() == SessionPhase::connected;
  if (outgoing > 0) return labels_->activeSessions(outgoing);
  if (!c.settings().acceptsIncoming) return labels_->statusIncomingDisabled;
  switch (c.identity().signalingStatus()) {
    case SignalingStatus::connected:
      return labels_->statusReady;
    case SignalingStatus::connecting:
      return labels_->statusConnecting;
    // Leaves the switch for the offline text below, where a value without a case would end up too.
    case SignalingStatus::disconnected:
      break;
  }
  return labels_->statusOffline;
}

// The keys are a contract with onTrayMenuItemClick: a command renamed here must be renamed there.
// The keys status, id and pw have no branch there.
std::vector<rt::TrayMenuItem> TrayService::menuItems() const {
  std::vector<Item> items;
  if (!labels_) return items;
  const auto& c = *controller_;
  const auto& l = *labels_;
  bool anyActive = false;
  for (const auto* list : {&c.sessions().hostSessions(), &c.sessions().clientSessions()}) {
    for (const auto& engine : *list) anyActive = anyActive || isActive(engine->phase());
  }

  items.push_back(info("status", statusLine()));
  if (!c.identity().vxId().empty()) items.push_back(info("id", "ID " + VxIds::format(c.identity().vxId())));
  if (!c.incoming().sessionPassword().empty()) items.push_back(info("pw", l.password(c.incoming().sessionPassword())));
  items.push_back(separator());
  items.push_back(action("open", l.open));
  // Without an ID the command stays in the menu but is disabled, while the ID line above is left
  // out.
  items.push_back(action("copy_id", l.copyId, c.identity().vxId().empty()));
  items.push_back(action("renew", l.renew));
  items.push_back(Item{"incoming", l.acceptIncoming, Kind::Checkbox, c.settings().acceptsIncoming, false});
  if (anyActive) items.push_back(action("end_all", l.endAll));
  items.push_back(separator());
  items.push_back(action("settings", l.settings));
  items.push_back(action("quit", l.quit));
  return items;
}

void TrayService::onTrayMenuItemClick(const std::string& item) {
  // The menu follows through the controller's notifications (the checkbox
  // shows the stored setting, not the click).
  if (item == "open") {
    spawn(showWindow(), "tray open failed: ");
  } else if (item == "copy_id") {
    spawn(copyId(), "tray copy failed: ");
  } else if (item == "renew") {
    spawn(controller_->incoming().renewSessionPassword(), "tray renew failed: ");
  } else if (item == "incoming") {
    spawn(toggleIncoming(), "tray incoming switch failed: ");
  } else if (item == "end_all") {
    spawn(endAllSessions(), "tray end all failed: ");
  } else if (item == "settings") {
    spawn(openSettings(), "tray settings failed: ");
  } else if (item == "quit") {
    spawn(quit(), "tray quit failed: ");
  }
}

void TrayService::onWindowClose() {
  if (controller_->settings().runInBackground && window_) window_->hide();
}

Task<void> TrayService::showWindow() {
  if (window_) {
    window_->show(true);
    window_->focus();
  }
  co_return;
}

Task<void> TrayService::copyId() {
  // The coroutine keeps this pointer in its frame, so the service survives until the awaited work
  // is done. The other waiting actions do the same.
  auto self = shared_from_this();
  if (controller_->identity().vxId().empty()) co_return;
  co_await controller_->copyToClipboard(VxIds::format(controller_->identity().vxId()));
}

Task<void> TrayService::toggleIncoming() {
  auto self = shared_from_this();
  // The switch is flipped on a copy of the settings current at this moment, not taken from the
  // state the menu shows.
  co_await controller_->updateSettings(
      controller_->settings().copyWith([](AppSettings& s) { s.acceptsIncoming = !s.acceptsIncoming; }));
}

Task<void> TrayService::openSettings() {
  auto self = shared_from_this();
  // The window is shown before the event goes out, so listeners find it already open.
  co_await showWindow();
  openSettingsRequests_.emit(Unit{});
}

Task<void> TrayService::endAllSessions() {
  auto self = shared_from_this();
  // A snapshot: ending a session changes the controller's lists.
  std::vector<std::shared_ptr<SessionEngine>> sessions = controller_->sessions().hostSessions();
  const auto& outgoing = controller_->sessions().clientSessions();
  sessions.insert(sessions.end(), outgoing.begin(), outgoing.end());
  // The copied shared pointers keep each engine alive while its end() is awaited. The try block
  // sits inside the loop so that one failure does not leave it.
  for (const auto& engine : sessions) {
    try {
      co_await engine->end(kEndReason);
    } catch (...) {
      // Ignored: the remaining sessions are still ended.
    }
  }
}

Task<void> TrayService::quit() {
  auto self = shared_from_this();
  co_await endAllSessions();
  // Set directly because the setting may still be on, in which case applyBackgroundMode() would
  // keep the prevention. dispose() then cancels the refresh timer, which could otherwise switch it
  // on again before the window is destroyed.
  closePrevention_ = false;
  if (window_) window_->setPreventClose(false);
  co_await dispose();
  if (window_) window_->destroy();
}

// A second call returns at once.
Task<void> TrayService::dispose() {
  if (!installed_) co_return;
  controllerChanges_.cancel();
  refreshTimer_.cancel();
  trayClicks_.reset();
  closeRequests_.reset();
  if (tray_) tray_->destroy();
  // Forgetting the menu makes a later install() hand it over again even if its items are
  // unchanged.
  shownMenu_.reset();
  installed_ = false;
}

}  // namespace vx
