// AppController: the one observable application state object. It owns the
// store, the crypto service, the signaling client, the API client, the input
// injector, the telemetry counters, the deep-link listener and the compact
// host window, keeps every piece of user data held in memory, makes one
// SessionEngine per session and follows it until it is removed. Screens
// observe it and call its operations; every state-changing user action goes
// through one of them, and observers are notified once per operation.
//
// One class split by concern: construction, state, derived values,
// lifecycle and disposal (app_controller.cc); start-up order, timers and the
// signaling dispatcher (app_controller_startup.cc); device detection and
// registration (app_controller_identity.cc); the access policy for incoming
// requests and the host window (app_controller_incoming.cc); outgoing
// sessions and the history (app_controller_sessions.cc); account, contacts
// and device linking (app_controller_account.cc); the provisioning file
// (app_controller_provisioning.cc).
//
// Runs headless: no widget anywhere. Owned through shared_ptr (create(), or
// instance() for the program's one controller); every coroutine that
// suspends keeps the controller alive and stops once it is disposed.
// Main thread only.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/observable.h"
#include "base/stream.h"
#include "base/task.h"
#include "base/timer.h"
#include "app/models/models.h"
#include "app/services/account/api_client.h"
#include "app/services/desktop/app_shell_channel.h"
#include "app/services/account/auth_result.h"
#include "app/services/crypto/crypto_service.h"
#include "app/services/desktop/deep_links.h"
#include "app/services/desktop/host_window_mode.h"
#include "app/services/desktop/input_injector.h"
#include "app/services/storage/local_store.h"
#include "app/services/desktop/notify_channel.h"
#include "app/services/session/session_engine.h"
#include "app/services/signaling/signaling_client.h"
#include "app/services/account/telemetry.h"
#include "app/state/app_lifecycle_state.h"
#include "app/state/controller_facilities.h"
#include "app/state/lockout_table.h"
#include "app/state/proof_failures.h"

namespace vx {

class AppController : public Observable, public std::enable_shared_from_this<AppController> {
 public:
  static constexpr std::size_t kMaxHostedSessions = 3;
  static constexpr Duration kSweepPeriod = std::chrono::seconds(1);
  static constexpr Duration kTelemetryPeriod = std::chrono::seconds(1800);
  static constexpr Duration kKeepOnTop = std::chrono::seconds(2);
  static constexpr std::size_t kStoredHistoryLimit = 500;
  static constexpr std::size_t kMinProvisionedPasswordLength = 8;

  // A new controller over the given seams. Reads nothing yet: init() does.
  static std::shared_ptr<AppController> create(ControllerFacilities facilities);
  // The program's controller, created on first use with the seams `make`
  // gives (the real ones when empty); later calls ignore `make`.
  static std::shared_ptr<AppController> instance(std::function<ControllerFacilities()> make = {});
  ~AppController() override;
  AppController(const AppController&) = delete;
  AppController& operator=(const AppController&) = delete;

  // ---- State ----
  const std::shared_ptr<LocalStore>& store() const { return store_; }
  const std::shared_ptr<CryptoService>& crypto() const { return crypto_; }
  const std::shared_ptr<SignalingClient>& signaling() const { return signaling_; }
  const std::shared_ptr<ApiClient>& api() const { return api_; }
  const std::shared_ptr<InputInjector>& input() const { return input_; }
  const std::shared_ptr<Telemetry>& telemetry() const { return telemetry_; }
  // The shell functions channel (launch at login), for the settings screen.
  const std::shared_ptr<AppShellChannel>& appShell() const { return appShell_; }
  DeepLinks& deepLinks() { return *deepLinks_; }
  bool ready() const { return ready_; }
  const std::string& vxId() const { return vxId_; }
  const std::string& sessionPassword() const { return sessionPassword_; }
  const std::optional<DeviceKeyPair>& deviceKeys() const { return deviceKeys_; }
  const AppSettings& settings() const { return settings_; }
  const std::vector<Contact>& contacts() const { return contacts_; }
  const std::vector<SessionRecord>& history() const { return history_; }
  const std::optional<Account>& account() const { return account_; }
  SignalingStatus signalingStatus() const { return signalingStatus_; }
  const PermissionStatus& permissions() const { return permissions_; }
  const std::string& fingerprint() const { return fingerprint_; }
  const std::string& hardwareId() const { return hardwareId_; }
  const std::string& deviceName() const { return deviceName_; }
  const std::string& platform() const { return platform_; }
  const std::string& osVersion() const { return osVersion_; }
  const std::string& appVersion() const { return appVersion_; }
  // Failed proofs counted over all requesters and still remembered.
  std::int64_t failedAttempts() const { return failures_.globalCount(DateTime::now()); }
  // The end of the lock-out that refuses everybody but vouched trusted requests.
  const std::optional<DateTime>& lockedUntil() const { return failures_.globalLockedUntil(); }
  const std::vector<IncomingRequest>& incoming() const { return incoming_; }
  const std::vector<std::shared_ptr<SessionEngine>>& hostSessions() const { return hostSessions_; }
  const std::vector<std::shared_ptr<SessionEngine>>& clientSessions() const { return clientSessions_; }
  const std::optional<DeepLinkTarget>& pendingLink() const { return pendingLink_; }
  const HostWindowMode& hostWindow() const { return *hostWindow_; }
  bool hostWindowExpanded() const { return hostWindowExpanded_; }
  AppLifecycleState lifecycleState() const { return lifecycleState_; }
  const std::map<std::string, bool>& trustedDevices() const { return trustedDevices_; }
  const std::optional<std::string>& trustRefusal() const { return trustRefusal_; }
  bool linked() const { return linked_; }
  const std::set<std::string>& archived() const { return archived_; }
  // Device ID -> server contact id, in the order the deletions were made.
  const std::vector<std::pair<std::string, std::string>>& deletedContacts() const { return deletedContacts_; }
  bool disposed() const { return disposed_; }

  // ---- Start-up and lifecycle ----
  // The start-up in its fixed order; ready becomes true before signaling
  // is attempted. Called once, after the first frame.
  Task<void> init();
  // Cancels timers and subscriptions, disposes every session and the
  // services. A second call does nothing.
  void dispose();
  Task<void> refreshPermissions();
  void didChangeAppLifecycleState(AppLifecycleState state);
  Task<void> copyToClipboard(std::string text);
  // The shell took the pending link: forget it.
  void clearPendingLink();

  // ---- Derived values ----
  bool isLoggedIn() const;
  std::string localPeerName() const;
  std::vector<Contact> peerContacts() const;
  std::vector<std::shared_ptr<SessionEngine>> liveHostSessions() const;

  // ---- Device identity ----
  // Registers with the signaling service and adopts its answer; on failure
  // falls back to a local ID. Never raises.
  Task<void> connectSignaling();
  // The registration sent when settings the service knows change: without
  // the device token (the signaling client keeps the one it holds).
  RegisterMessage reregistrationMessage() const;

  // ---- Incoming requests and access policy ----
  Task<std::shared_ptr<SessionEngine>> acceptIncoming(IncomingMessage message, std::vector<SessionRight> rights);
  Task<void> refuseIncoming(IncomingRequest request);
  Task<void> renewSessionPassword();
  Task<void> expandHostWindow();
  bool hasController() const;
  static std::vector<SessionRight> observerRights(const std::vector<SessionRight>& rights);
  bool canControlWithoutPassword(const std::string& id) const;

  // ---- Outgoing sessions and history ----
  Task<std::shared_ptr<SessionEngine>> connectTo(std::string id, std::string secret, std::string authKind = "session",
                                                 std::optional<std::vector<SessionRight>> rights = std::nullopt);
  std::shared_ptr<SessionEngine> sessionTo(const std::string& id) const;
  void removeSession(const std::shared_ptr<SessionEngine>& engine);
  Task<void> clearHistory();

  // ---- Account, contacts and device linking ----
  Task<AuthResult> login(std::string email, std::string password, std::optional<std::string> totp = std::nullopt);
  // "register" is a reserved word in C++.
  Task<AuthResult> registerAccount(std::string email, std::string password);
  Task<AuthResult> oauth(std::string provider, std::string idToken);
  Task<void> logout();
  Task<void> deleteAccount();
  Task<void> syncAccountData();
  Task<void> saveContact(Contact contact);
  Task<void> deleteContact(Contact contact);
  Task<void> setPermanentPassword(std::optional<std::string> password);
  Task<void> updateSettings(AppSettings settings);
  Task<bool> linkHostToAccount(std::shared_ptr<SessionEngine> engine);
  void linkWhenConnected(const std::shared_ptr<SessionEngine>& engine);
  // Sets the trusted-access entry of a device ID (normalised), so that a
  // device that refused the trusted path is asked for a password next time.
  void setTrustedAccess(const std::string& id, bool trusted);

  // ---- Provisioning file ----
  Task<void> applyProvisioning();

 private:
  explicit AppController(ControllerFacilities facilities);

  void notify();
  bool stopped() const { return disposed_; }

  // ---- Start-up (app_controller_startup.cc) ----
  void onSignalingStatus(SignalingStatus status);
  void dispatch(const SignalingMessage& message);
  void startTimers();

  // ---- Identity (app_controller_identity.cc) ----
  Task<void> detectDevice();
  RegisterMessage registrationMessage(std::optional<std::string> deviceToken) const;
  Task<void> handleRegistered(RegisteredMessage message);

  // ---- Incoming (app_controller_incoming.cc) ----
  std::shared_ptr<SessionEngine> makeHostEngine();
  Task<void> handleIncoming(IncomingMessage message);
  // Answers a request through a throwaway engine and logs the refusal.
  void refuseWith(const IncomingMessage& message, const std::string& reason, const std::string& logDetail);
  bool trustedStartsWithoutAsking(const IncomingMessage& message) const;
  // A "trusted" request from one of the account's trusted devices: signed
  // in, the device list marks it trusted; signed out but linked, the
  // service vouched for it.
  bool accountVouches(const IncomingMessage& message) const;
  void sweepIncoming();
  void removeIncoming(const std::string& requestId);
  Task<void> bringWindowForward();
  Task<void> syncHostWindow();
  Task<void> newSessionPassword();
  void logConnection(std::string_view event, std::string remote, std::string detail);

  // ---- Sessions (app_controller_sessions.cc) ----
  void follow(const std::shared_ptr<SessionEngine>& engine);
  void onSessionChanged(const std::shared_ptr<SessionEngine>& engine);
  Task<void> archive(std::shared_ptr<SessionEngine> engine);
  Task<void> storeHistory();

  // ---- Account (app_controller_account.cc) ----
  Task<void> afterSignIn();
  Task<void> linkDevice();
  Task<void> updateTrustedFlag();
  Task<void> sendPendingDeletions();
  void subscribePresence();
  void applyPresence(const PresenceMessage& message);
  Task<void> storeDeletedContacts();
  void sortContacts();
  Task<void> runLinkWhenConnected(std::shared_ptr<SessionEngine> engine);

  ControllerFacilities facilities_;

  // Services.
  std::unique_ptr<HostWindowMode> hostWindow_;
  std::shared_ptr<LocalStore> store_;
  std::shared_ptr<CryptoService> crypto_;
  std::shared_ptr<SignalingClient> signaling_;
  std::shared_ptr<InputInjector> input_;
  std::shared_ptr<Telemetry> telemetry_;
  std::unique_ptr<DeepLinks> deepLinks_;
  std::shared_ptr<ApiClient> api_;
  std::shared_ptr<AppShellChannel> appShell_;
  std::shared_ptr<NotifyChannel> notify_;

  // State.
  bool ready_ = false;
  std::string vxId_;
  std::string sessionPassword_;
  std::optional<DeviceKeyPair> deviceKeys_;
  AppSettings settings_;
  std::vector<Contact> contacts_;
  std::vector<SessionRecord> history_;
  std::optional<Account> account_;
  SignalingStatus signalingStatus_ = SignalingStatus::disconnected;
  PermissionStatus permissions_;
  std::string fingerprint_;
  std::string hardwareId_;
  std::string deviceName_;
  std::string platform_;
  std::string osVersion_;
  std::string appVersion_ = "1.0.0";
  ProofFailures failures_;
  std::vector<IncomingRequest> incoming_;
  std::vector<std::shared_ptr<SessionEngine>> hostSessions_;
  std::vector<std::shared_ptr<SessionEngine>> clientSessions_;
  std::optional<DeepLinkTarget> pendingLink_;
  bool hostWindowExpanded_ = false;
  AppLifecycleState lifecycleState_ = AppLifecycleState::resumed;
  std::map<std::string, bool> trustedDevices_;
  std::optional<std::string> trustRefusal_;
  bool linked_ = false;
  std::set<std::string> archived_;
  std::vector<std::pair<std::string, std::string>> deletedContacts_;
  bool disposed_ = false;
  bool initStarted_ = false;

  // Subscriptions and timers made by init().
  Subscription statusSub_;
  Subscription messagesSub_;
  Subscription linksSub_;
  Timer sweepTimer_;
  Timer telemetryTimer_;
  Timer keepOnTopTimer_;
  // One observation per engine this controller made.
  std::map<const SessionEngine*, Subscription> sessionSubs_;
  // linkWhenConnected observations, released once they have decided.
  std::map<const SessionEngine*, Subscription> linkWatches_;
};

}  // namespace vx
