// AppController: construction, the process-wide instance, notification,
// derived values, the desktop lifecycle and disposal.
#include "app/state/app_controller.h"

#include <algorithm>
#include <cctype>

#include "base/log.h"

namespace vx {

namespace {

std::string trim(const std::string& text) {
  auto begin = std::find_if_not(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c); });
  auto end = std::find_if_not(text.rbegin(), text.rend(), [](unsigned char c) { return std::isspace(c); }).base();
  return begin < end ? std::string(begin, end) : std::string();
}

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

}  // namespace

std::shared_ptr<AppController> AppController::create(ControllerFacilities facilities) {
  return std::shared_ptr<AppController>(new AppController(std::move(facilities)));
}

std::shared_ptr<AppController> AppController::instance(std::function<ControllerFacilities()> make) {
  // Lives until the process ends, like the program's state container; never
  // destroyed, so no static destructor runs after the main loop is gone.
  static auto* theController = new std::shared_ptr<AppController>();
  if (!*theController) *theController = create(make ? make() : ControllerFacilities::defaults());
  return *theController;
}

AppController::AppController(ControllerFacilities facilities) : facilities_(std::move(facilities)) {
  // The order of construction: the compact host window first, then the
  // services. Nothing is read from disk or the network here.
  hostWindow_ = std::make_unique<HostWindowMode>(facilities_.windowManager);
  store_ = LocalStore::create(facilities_.storeDeps);
  crypto_ = std::make_shared<CryptoService>();
  signaling_ = SignalingClient::create(facilities_.signalingUrl, facilities_.webSocketConnector,
                                       facilities_.signalingJitter);
  input_ = std::make_shared<InputInjector>(facilities_.inputChannel);
  telemetry_ = std::make_shared<Telemetry>(facilities_.http, facilities_.apiBaseUrl);
  deepLinks_ = std::make_unique<DeepLinks>(facilities_.deepLinkSource, facilities_.webDomain,
                                           facilities_.legacyWebDomain);
  std::weak_ptr<LocalStore> weakStore = store_;
  api_ = std::make_shared<ApiClient>(store_, facilities_.http, facilities_.apiBaseUrl,
                                     [weakStore](std::optional<Account> account) -> Task<void> {
                                       if (auto s = weakStore.lock()) co_await s->saveAccount(std::move(account));
                                     });
  appShell_ = std::make_shared<AppShellChannel>(facilities_.appChannel);
  notify_ = facilities_.notify ? facilities_.notify : std::make_shared<NotifyChannel>();
}

AppController::~AppController() { dispose(); }

void AppController::notify() {
  if (!disposed_) notifyListeners();
}

// ---- Derived values ----

bool AppController::isLoggedIn() const { return account_.has_value() && api_->accessToken().has_value(); }

std::string AppController::localPeerName() const {
  std::string n = settings_.displayName.empty() ? deviceName_ : settings_.displayName;
  std::string a = isLoggedIn() ? trim(account_->displayName) : std::string();
  if (a.empty()) return n;
  if (lower(n).find(lower(a)) != std::string::npos) return n;
  return n.empty() ? a : a + " (" + n + ")";
}

std::vector<Contact> AppController::peerContacts() const {
  std::vector<Contact> out;
  for (const auto& c : contacts_) {
    if (c.vxId != vxId_) out.push_back(c);
  }
  return out;
}

std::vector<std::shared_ptr<SessionEngine>> AppController::liveHostSessions() const {
  std::vector<std::shared_ptr<SessionEngine>> out;
  for (const auto& e : hostSessions_) {
    auto p = e->phase();
    if (p == SessionPhase::connected || p == SessionPhase::connecting || p == SessionPhase::reconnecting) {
      out.push_back(e);
    }
  }
  return out;
}

// ---- Lifecycle ----

Task<void> AppController::refreshPermissions() {
  auto self = shared_from_this();
  auto status = co_await input_->permissions();
  if (disposed_) co_return;
  permissions_ = status;
  notify();
}

void AppController::didChangeAppLifecycleState(AppLifecycleState state) {
  lifecycleState_ = state;
  if (state == AppLifecycleState::resumed && incoming_.empty()) {
    spawn(notify_->cancelIncoming(), "notification withdrawal failed: ");
  }
}

Task<void> AppController::copyToClipboard(std::string text) {
  auto clipboard = facilities_.clipboard;
  if (clipboard) co_await clipboard->writeText(std::move(text));
}

void AppController::clearPendingLink() {
  if (!pendingLink_) return;
  pendingLink_.reset();
  notify();
}

void AppController::dispose() {
  if (disposed_) return;
  disposed_ = true;
  statusSub_.cancel();
  messagesSub_.cancel();
  linksSub_.cancel();
  sweepTimer_.cancel();
  telemetryTimer_.cancel();
  keepOnTopTimer_.cancel();
  sessionSubs_.clear();
  linkWatches_.clear();
  // Moved out first: disposing an engine must not find itself in a list
  // being walked.
  auto hosts = std::move(hostSessions_);
  auto clients = std::move(clientSessions_);
  for (auto& e : hosts) e->dispose();
  for (auto& e : clients) e->dispose();
  signaling_->dispose();
  deepLinks_->dispose();
  api_->dispose();
  telemetry_->dispose();
  store_->dispose();
}

}  // namespace vx
