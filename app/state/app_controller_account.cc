// AppController, continued: signing in and out, synchronisation with the
// account service, the address book and presence, device linking and
// account trust, the permanent password and the settings.
#include <algorithm>
#include <cctype>
#include <glib.h>

#include "base/log.h"
#include "protocol/vx_ids.h"
#include "app/services/account/api_exception.h"
#include "app/state/app_controller.h"

namespace vx {

namespace {

// Lowercases byte by byte. The unsigned char parameter matters: std::tolower must not be given a
// negative value, which a plain char above 127 could become.
std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// g_uuid_string_random returns a string the caller owns, so it is copied into a std::string and
// then released with g_free.
std::string newUuid() {
  gchar* id = g_uuid_string_random();
  std::string out(id);
  g_free(id);
  return out;
}

}  // namespace

// Orders by name without regard to case, so "bob" follows "Anna" and precedes "Carl". The sort is
// stable: contacts whose names differ only in case keep their previous relative order.
void AppController::sortContacts() {
  std::stable_sort(contacts_.begin(), contacts_.end(),
                   [](const Contact& a, const Contact& b) { return lower(a.name) < lower(b.name); });
}

// Converts the ordered list into the map the store takes, keyed by device ID. A map keeps one
// entry per key, which fits because deleteContact updates an existing entry instead of adding a
// second.
Task<void> AppController::storeDeletedContacts() {
  std::map<std::string, std::string> deleted(deletedContacts_.begin(), deletedContacts_.end());
  co_await store_->saveDeletedContacts(std::move(deleted));
}

// ---- Signing in and out ----

Task<AuthResult> AppController::login(std::string email, std::string password, std::optional<std::string> totp) {
  // Holding a strong reference keeps the controller alive while the coroutine is suspended. A
  // result without a user leaves account_ as it was; observers are notified either way, and the
  // caller reads the outcome from the result.
  auto self = shared_from_this();
  AuthResult result = co_await api_->login(std::move(email), std::move(password), std::move(totp));
  if (result.user) {
    account_ = result.user;
    co_await afterSignIn();
  }
  notify();
  co_return result;
}

Task<AuthResult> AppController::registerAccount(std::string email, std::string password) {
  auto self = shared_from_this();
  AuthResult result = co_await api_->registerAccount(std::move(email), std::move(password), settings_.locale,
                                                     fingerprint_);
  if (result.user) {
    account_ = result.user;
    co_await afterSignIn();
  }
  notify();
  co_return result;
}

Task<AuthResult> AppController::oauth(std::string provider, std::string idToken) {
  auto self = shared_from_this();
  AuthResult result = co_await api_->oauth(std::move(provider), std::move(idToken));
  if (result.user) {
    account_ = result.user;
    co_await afterSignIn();
  }
  notify();
  co_return result;
}

// Linking comes first so that the device list fetched by the synchronisation is read after this
// device's link and trust flag have been sent.
Task<void> AppController::afterSignIn() {
  co_await linkDevice();
  if (disposed_) co_return;
  co_await syncAccountData();
}

Task<void> AppController::logout() {
  auto self = shared_from_this();
  // Withdraws this device's trust before api_->logout() ends the sign-in. Without a device ID
  // there is nothing to withdraw.
  if (!vxId_.empty()) {
    try {
      co_await api_->setDeviceTrusted(vxId_, false);
    } catch (const std::exception&) {
      // Signing out goes on without the service.
    }
  }
  co_await api_->logout();
  account_.reset();
  trustedDevices_.clear();
  trustRefusal_.reset();
  notify();
}

Task<void> AppController::deleteAccount() {
  auto self = shared_from_this();
  co_await api_->deleteAccount();
  account_.reset();
  notify();
}

// ---- Synchronisation ----

Task<void> AppController::syncAccountData() {
  // One try block covers all the stages, so a failure skips the later ones but keeps what earlier
  // ones already changed and stored. Observers are notified after a failure too, but not after
  // disposal.
  auto self = shared_from_this();
  try {
    account_ = co_await api_->me();
    co_await store_->saveAccount(account_);
    auto remote = co_await api_->contacts();
    if (disposed_) co_return;

    // Merges by device ID, starting from the local contacts, so one the service does not list
    // survives. With A and B held locally and B and C from the service, the result is A, the
    // service's B, and C. Nothing suspends between here and the refill of contacts_, so no other
    // change to the list can be lost in between.
    std::map<std::string, Contact> index;
    for (const auto& c : contacts_) index[c.vxId] = c;
    for (auto s : remote) {
      auto pending = std::find_if(deletedContacts_.begin(), deletedContacts_.end(),
                                  [&](const auto& d) { return d.first == s.vxId; });
      if (pending != deletedContacts_.end()) {
        // The contact was deleted here but the service still has it. It is kept out of the merge
        // so that it does not reappear, and its server id is recorded for sendPendingDeletions,
        // replacing an id that may have been made locally.
        pending->second = s.id;
        continue;
      }
      auto local = index.find(s.vxId);
      // The online state comes only from what is known locally, and a contact new to this device
      // starts offline. A local last-seen time wins over the service's, which is used only when
      // there is none.
      s.online = local != index.end() && local->second.online;
      if (local != index.end() && local->second.lastSeen) s.lastSeen = local->second.lastSeen;
      index[s.vxId] = std::move(s);
    }
    contacts_.clear();
    for (auto& [id, c] : index) contacts_.push_back(std::move(c));
    sortContacts();
    co_await store_->saveContacts(contacts_);

    auto sessions = co_await api_->sessions();
    if (disposed_) co_return;
    for (auto& s : sessions) {
      // Records are matched by id and the local one wins, so a session already in the history is
      // never overwritten or doubled.
      bool known = std::any_of(history_.begin(), history_.end(), [&](const SessionRecord& h) { return h.id == s.id; });
      if (!known) history_.push_back(std::move(s));
    }
    std::stable_sort(history_.begin(), history_.end(), [](const SessionRecord& a, const SessionRecord& b) {
      // Newest first: a session started at 200 comes before one started at 100.
      return a.startedAt.micros() > b.startedAt.micros();
    });
    co_await store_->saveHistory(history_);

    // Runs after the merge because the merge may just have filled in the server ids these
    // deletions need.
    co_await sendPendingDeletions();
    auto devices = co_await api_->devices();
    if (disposed_) co_return;
    // The map is rebuilt from the service's answer, so entries made by setTrustedAccess last only
    // until this point.
    trustedDevices_.clear();
    for (const auto& d : devices) {
      auto id = d.find("vx_id");
      if (id == d.end() || !id->is_string()) continue;
      auto trusted = d.find("trusted");
      // Keys are normalised as in setTrustedAccess, so both address the same entry. A missing or
      // non-boolean "trusted" counts as not trusted.
      trustedDevices_[VxIds::normalize(id->get<std::string>())] =
          trusted != d.end() && trusted->is_boolean() && trusted->get<bool>();
    }
    subscribePresence();
  } catch (const std::exception& e) {
    log(LogLevel::kWarning, std::string("account sync failed: ") + e.what());
  }
  notify();
}

Task<void> AppController::sendPendingDeletions() {
  auto self = shared_from_this();
  if (!isLoggedIn() || deletedContacts_.empty()) co_return;
  // Iterates over a copy, since the loop erases from deletedContacts_ and other operations may
  // change it while a request is suspended.
  auto entries = deletedContacts_;
  for (const auto& [vxId, id] : entries) {
    bool done = true;
    try {
      // An empty id means there is nothing to ask the service for; done stays true and the entry
      // is dropped.
      if (!id.empty()) co_await api_->deleteContact(id);
    } catch (const ApiException& e) {
      // A contact the service does not know (one saved while offline got a
      // local id) is as deleted as it will ever be; retrying would fail forever.
      done = e.status() == 404;
      if (!done) log(std::string("contact deletion postponed: ") + e.what());
    } catch (const std::exception& e) {
      done = false;
      log(std::string("contact deletion postponed: ") + e.what());
    }
    if (done) std::erase_if(deletedContacts_, [&](const auto& d) { return d.first == vxId; });
  }
  // Stored once after the loop, so entries that failed remain on disk for the next synchronisation
  // or deletion.
  co_await storeDeletedContacts();
}

// ---- Address book and presence ----

Task<void> AppController::saveContact(Contact contact) {
  auto self = shared_from_this();
  // A contact counts as new when its id is empty or matches nothing in the list; that decides
  // between creating and updating at the service.
  auto position = contact.id.empty() ? contacts_.end()
                                     : std::find_if(contacts_.begin(), contacts_.end(),
                                                    [&](const Contact& c) { return c.id == contact.id; });
  const bool isNew = position == contacts_.end();
  // Kept separately because contact may be replaced by the service's answer, whose id can differ
  // from the one in the list.
  const std::string id = contact.id;
  if (isLoggedIn()) {
    try {
      Contact answer;
      if (isNew) {
        answer = co_await api_->createContact(contact);
      } else {
        answer = co_await api_->updateContact(contact);
      }
      // Presence is carried over from the contact passed in, so saving an edit does not reset it
      // to whatever the answer holds.
      answer.online = contact.online;
      answer.lastSeen = contact.lastSeen;
      contact = std::move(answer);
    } catch (const std::exception&) {
      // Kept locally; sent again when saved again.
    }
  }
  if (disposed_) co_return;
  // Still empty when signed out or when the request failed; a local id lets later saves and
  // deletions find the contact.
  if (contact.id.empty()) contact.id = newUuid();
  // Looked up again: the list may have changed while the service answered.
  auto again = id.empty() ? contacts_.end()
                          : std::find_if(contacts_.begin(), contacts_.end(), [&](const Contact& c) { return c.id == id; });
  if (again == contacts_.end()) {
    contacts_.push_back(std::move(contact));
  } else {
    *again = std::move(contact);
  }
  sortContacts();
  co_await store_->saveContacts(contacts_);
  subscribePresence();
  notify();
}

Task<void> AppController::deleteContact(Contact contact) {
  auto self = shared_from_this();
  // Matches by id or by device ID, so other entries for the same device go as well. The empty-id
  // check stops a contact without an id from matching every other one without an id.
  std::erase_if(contacts_, [&](const Contact& c) {
    return (!contact.id.empty() && c.id == contact.id) || c.vxId == contact.vxId;
  });
  auto pending = std::find_if(deletedContacts_.begin(), deletedContacts_.end(),
                              [&](const auto& d) { return d.first == contact.vxId; });
  // Keeps one pending entry per device ID, with the latest contact id.
  if (pending != deletedContacts_.end()) {
    pending->second = contact.id;
  } else {
    deletedContacts_.emplace_back(contact.vxId, contact.id);
  }
  notify();
  co_await store_->saveContacts(contacts_);
  // Written to disk before the service is asked, so the deletion survives if the program ends or
  // the service cannot be reached.
  co_await storeDeletedContacts();
  subscribePresence();
  co_await sendPendingDeletions();
}

void AppController::subscribePresence() {
  if (disposed_) return;
  // Each device ID is sent once, in contact order, even if several contacts share it.
  std::vector<std::string> ids;
  for (const auto& c : peerContacts()) {
    if (std::find(ids.begin(), ids.end(), c.vxId) == ids.end()) ids.push_back(c.vxId);
  }
  signaling_->subscribePresence(ids);
}

void AppController::applyPresence(const PresenceMessage& message) {
  for (const auto& item : message.items) {
    // No early exit after a match, because several contacts may have the same device ID. Devices
    // absent from the message keep their state.
    for (auto& c : contacts_) {
      if (c.vxId != item.vxId) continue;
      c.online = item.online;
      c.lastSeen = item.lastSeen;
    }
  }
  notify();
}

// ---- Device linking and trust ----

Task<void> AppController::linkDevice() {
  auto self = shared_from_this();
  if (!isLoggedIn()) co_return;
  auto token = co_await store_->loadDeviceToken();
  // Without a stored token the link is skipped, and a failed link is only logged; the trust flag
  // is sent in both cases.
  if (token && !token->empty()) {
    try {
      co_await api_->linkDevice(*token, fingerprint_);
    } catch (const std::exception& e) {
      log(LogLevel::kWarning, std::string("device link failed: ") + e.what());
    }
  }
  if (disposed_) co_return;
  co_await updateTrustedFlag();
}

Task<void> AppController::updateTrustedFlag() {
  auto self = shared_from_this();
  if (!isLoggedIn() || vxId_.empty()) co_return;
  // Copied before suspending, so the handler below judges the refusal by the value that was sent
  // even if the setting changes meanwhile.
  const bool wanted = settings_.trustAccountDevices;
  try {
    co_await api_->setDeviceTrusted(vxId_, wanted);
    trustRefusal_.reset();
  } catch (const ApiException& e) {
    // A refusal is remembered only when trust was asked for; a refused withdrawal clears it.
    // Failures other than ApiException leave the previous value alone.
    trustRefusal_ = wanted ? std::optional<std::string>(e.code()) : std::nullopt;
    log(LogLevel::kWarning, "trusted flag refused: " + e.code());
  } catch (const std::exception& e) {
    log(LogLevel::kWarning, std::string("trusted flag failed: ") + e.what());
  }
  notify();
}

// Returns false when signed out or when the engine yields no token. Exceptions from the service
// pass to the caller, and the engine is told it is linked only after the service has accepted.
Task<bool> AppController::linkHostToAccount(std::shared_ptr<SessionEngine> engine) {
  auto self = shared_from_this();
  if (!isLoggedIn()) co_return false;
  auto token = co_await engine->requestLinkToken();
  if (!token) co_return false;
  // The peer's fingerprint is not known here.
  std::string noFingerprint;
  co_await api_->linkDevice(*token, std::move(noFingerprint));
  engine->notifyLinked();
  co_await syncAccountData();
  co_return true;
}

void AppController::linkWhenConnected(const std::shared_ptr<SessionEngine>& engine) {
  // The observer holds weak references, so waiting for a connection keeps neither the controller
  // nor the session alive.
  std::weak_ptr<AppController> weakSelf = shared_from_this();
  std::weak_ptr<SessionEngine> weakEngine = engine;
  auto check = [weakSelf, weakEngine] {
    auto c = weakSelf.lock();
    auto e = weakEngine.lock();
    if (!c || !e || c->disposed_) return;
    if (!c->linkWatches_.count(e.get())) return;  // already decided
    if (e->phase() == SessionPhase::connected) {
      // The entry in linkWatches_ marks the decision as open. Erasing it before starting the link
      // keeps a later phase change from starting a second one.
      c->linkWatches_.erase(e.get());
      spawn(c->runLinkWhenConnected(e), "device link failed: ");
    } else if (isFinal(e->phase())) {
      c->linkWatches_.erase(e.get());
    }
  };
  // The watch must be stored before check() runs, as check() returns at once without an entry. The
  // direct call covers a session that is already connected or already over.
  linkWatches_[engine.get()] = engine->observe(check);
  check();
}

Task<void> AppController::runLinkWhenConnected(std::shared_ptr<SessionEngine> engine) {
  auto self = shared_from_this();
  // Stays false for a missing token, a signed-out account or an exception, so all of these reach
  // the screen as linkRefused.
  bool linked = false;
  try {
    linked = co_await linkHostToAccount(engine);
  } catch (const std::exception& e) {
    log(LogLevel::kWarning, std::string("device link failed: ") + e.what());
  }
  if (!engine->disposed()) engine->events().emit(linked ? SessionEvent::linkedHost : SessionEvent::linkRefused);
}

void AppController::setTrustedAccess(const std::string& id, bool trusted) {
  trustedDevices_[VxIds::normalize(id)] = trusted;
  notify();
}

// ---- Permanent password and settings ----

Task<void> AppController::setPermanentPassword(std::optional<std::string> password) {
  auto self = shared_from_this();
  if (!password) {
    co_await store_->savePermanentPasswordHash(std::nullopt);
    // Copied after the store call, so settings changed while it was suspended are not overwritten
    // by an older copy.
    AppSettings next = settings_;
    next.permanentPasswordSet = false;
    co_await updateSettings(std::move(next));
    co_return;
  }
  // Only the digest is kept; the password itself is never stored.
  co_await store_->savePermanentPasswordHash(CryptoService::sha256Hex(std::string_view(*password)));
  // The flag is set only once the digest is stored; if storing throws, the settings do not claim a
  // password.
  AppSettings next = settings_;
  next.permanentPasswordSet = true;
  co_await updateSettings(std::move(next));
}

Task<void> AppController::updateSettings(AppSettings next) {
  auto self = shared_from_this();
  // Both comparisons must come before settings_ is replaced, or they would find no difference. A
  // change of locale alone, for example, leaves both false: no new registration and no trust
  // update, but the access lists are still uploaded.
  const bool acceptsChanged = next.acceptsIncoming != settings_.acceptsIncoming;
  const bool trustChanged = next.trustAccountDevices != settings_.trustAccountDevices;
  settings_ = next;
  telemetry_->setEnabled(next.telemetry);
  co_await store_->saveSettings(next);
  if (disposed_) co_return;
  if ((acceptsChanged || trustChanged) && deviceKeys_) {
    try {
      co_await signaling_->updateRegistration(reregistrationMessage());
    } catch (const std::exception& e) {
      log(LogLevel::kWarning, std::string("registration update failed: ") + e.what());
    }
  }
  if (trustChanged) co_await updateTrustedFlag();
  if (isLoggedIn()) {
    try {
      // Reads settings_ rather than next, so a newer change made during the suspensions above is
      // what gets uploaded.
      co_await api_->putBlocklist(settings_.allowList, settings_.blockList);
    } catch (const std::exception&) {
      // The lists are uploaded again with the next change.
    }
  }
  notify();
}

}  // namespace vx
