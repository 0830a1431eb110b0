// SPDX-License-Identifier: GPL-3.0-or-later
// ControllerCore: building the shared services, notification and the
// connection log.
#include "app/state/controller_core.h"

#include "app/models/connection_log_entry.h"
#include "base/log.h"

namespace vx {

namespace {

// The account the service answered, stored while the store lives. A plain
// coroutine taking what it needs: the closure that calls it may go while it
// waits.
Task<void> saveAccountIn(std::weak_ptr<LocalStore> store, std::optional<Account> account) {
  // The locked pointer lives in the coroutine's frame and holds the store until the write ends.
  // When the store is already gone, the account is dropped.
  if (auto s = store.lock()) co_await s->saveAccount(std::move(account));
}

// The callback holds the store weakly, so it does not by itself keep the store alive.
std::shared_ptr<ApiClient> makeApi(const std::shared_ptr<LocalStore>& store, const ControllerFacilities& f) {
  std::weak_ptr<LocalStore> weakStore = store;
  return std::make_shared<ApiClient>(store, f.http, f.apiBaseUrl, [weakStore](std::optional<Account> account) {
    return saveAccountIn(weakStore, std::move(account));
  });
}

}  // namespace

ControllerCore::ControllerCore(ControllerFacilities f)
    : facilities(std::move(f)),
      hostWindow(std::make_unique<HostWindowMode>(facilities.windowManager)),
      store(LocalStore::create(facilities.storeDeps)),
      crypto(std::make_shared<CryptoService>()),
      signaling(
          SignalingClient::create(facilities.signalingUrl, facilities.webSocketConnector, facilities.signalingJitter)),
      input(std::make_shared<InputInjector>(facilities.inputChannel)),
      telemetry(std::make_shared<Telemetry>(facilities.http, facilities.apiBaseUrl)),
      deepLinks(
          std::make_unique<DeepLinks>(facilities.deepLinkSource, facilities.webDomain, facilities.legacyWebDomain)),
      api(makeApi(store, facilities)),
      appShell(std::make_shared<AppShellChannel>(facilities.appChannel)),
      notifyChannel(facilities.notify ? facilities.notify : std::make_shared<NotifyChannel>()),
      server{facilities.signalingUrl, facilities.apiBaseUrl, ""},
      certificatePin(facilities.certificatePin ? facilities.certificatePin : std::make_shared<CertificatePin>()) {}

ServerAddress ControllerCore::chosenServer() const {
  return chooseServer({settings.server, systemServer, {facilities.signalingUrl, facilities.apiBaseUrl, ""}});
}

bool ControllerCore::useChosenServer() {
  ServerAddress next = chosenServer();
  if (next == server) return false;
  server = next;
  certificatePin->set(next.certificateSha256);
  api->setBaseUrl(next.apiUrl);
  telemetry->setBaseUrl(next.apiUrl);
  signaling->switchServer(next.signalingUrl);
  log("server: signaling " + next.signalingUrl + ", account " + next.apiUrl +
      (certificatePin->fingerprint().empty() ? "" : ", pinned certificate"));
  return true;
}

// The owner is held weakly because the controller owns this core; a strong pointer would make a
// cycle and neither would be destroyed. Before this call retain() returns an empty pointer.
void ControllerCore::bind(std::weak_ptr<void> owner, std::function<void()> notify) {
  owner_ = std::move(owner);
  notify_ = std::move(notify);
}

// The check of notify_ covers the time before bind(), when calling the empty function would throw.
void ControllerCore::notify() const {
  if (!disposed && notify_) notify_();
}

// The time is taken here, so the entry carries the moment of the event and not that of the write.
// The event name is copied, so the caller's text may end before the write does.
void ControllerCore::logConnection(std::string_view event, std::string remote, std::string detail) const {
  ConnectionLogEntry entry{DateTime::now(), std::string(event), std::move(remote), std::move(detail)};
  spawn(store->appendConnectionLog(std::move(entry)), "connection log write failed: ");
}

}  // namespace vx
