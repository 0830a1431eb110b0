// SPDX-License-Identifier: GPL-3.0-or-later
// AccountBook: signing in and out, synchronisation with the account
// service, the address book and presence, device linking and account trust.
#include "app/state/account_book.h"

#include <algorithm>
#include <cctype>

#include "app/services/account/api_exception.h"
#include "base/log.h"
#include "base/text.h"
#include "base/uuid.h"
#include "protocol/vx_ids.h"

namespace vx {

namespace {

// Keeps the account, the contacts, the pending contact deletions and the trusted devices in step
// between memory, the local store and the account service. load() restores the first three from
// the store; password login, registration and oauth meet in signedIn(), which links this device
// and then runs syncAccountData(), where the local and remote contacts are merged. Coroutines hold
// core_.retain() across their waits, and many look at core_.disposed afterwards because the
// controller may have been disposed meanwhile. Observers hear of changes through core_.notify().
// lower() folds case byte by byte for sorting and name matching.
std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// What this device knows of a contact better than the service's copy:
// presence, and the last connection, which is noted here when a session
// connects and which the service's copy may lack. The later one wins.
void keepLocalFacts(Contact& fromService, const Contact& local) {
  fromService.online = local.online;
  // A missing local value leaves the service's in place. For lastConnected the times are compared:
  // 100 from the service and 200 here gives 200.
  if (local.lastSeen) fromService.lastSeen = local.lastSeen;
  if (local.lastConnected &&
      (!fromService.lastConnected || fromService.lastConnected->micros() < local.lastConnected->micros()))
    fromService.lastConnected = local.lastConnected;
}

}  // namespace

void AccountBook::sortContacts() {
  // The sort is stable, so contacts whose names differ only in case keep their earlier order.
  std::stable_sort(contacts_.begin(), contacts_.end(),
                   [](const Contact& a, const Contact& b) { return lower(a.name) < lower(b.name); });
}

Task<void> AccountBook::storeDeletedContacts() {
  // The map holds one entry per vxId and drops the list's order, which carries no meaning;
  // deleteContact() already keeps one entry per vxId.
  std::map<std::string, std::string> deleted(deletedContacts_.begin(), deletedContacts_.end());
  co_await core_.store->saveDeletedContacts(std::move(deleted));
}

AccountBook::AccountBook(ControllerCore& core, const DeviceIdentity& identity, HistoryHook mergeHistory)
    : core_(core), identity_(identity), mergeHistory_(std::move(mergeHistory)) {}

// A check() that still runs after this finds no entry for its engine and does nothing.
void AccountBook::dispose() { linkWatches_.clear(); }

// ---- Derived values ----

bool AccountBook::isLoggedIn() const { return account_.has_value() && core_.api->accessToken().has_value(); }

std::string AccountBook::localPeerName() const {
  std::string n = core_.settings.displayName.empty() ? identity_.deviceName() : core_.settings.displayName;
  std::string a = isLoggedIn() ? text::trimSpace(account_->displayName) : std::string();
  if (a.empty()) return n;
  // Avoids naming the account twice: account "Ann" on device "ann-laptop" gives "ann-laptop",
  // while on device "Desk" it gives "Ann (Desk)".
  if (lower(n).find(lower(a)) != std::string::npos) return n;
  return n.empty() ? a : a + " (" + n + ")";
}

std::vector<Contact> AccountBook::peerContacts() const {
  std::vector<Contact> out;
  for (const auto& c : contacts_) {
    if (c.vxId != identity_.vxId()) out.push_back(c);
  }
  return out;
}

bool AccountBook::canControlWithoutPassword(const std::string& id) const {
  if (!isLoggedIn()) return false;
  // The map is keyed by normalised ids, so the caller has to pass the id in that form.
  auto it = trustedDevices_.find(id);
  return it != trustedDevices_.end() && it->second;
}

bool AccountBook::vouchesFor(const IncomingMessage& message) const {
  if (message.auth.kind != "trusted" || !core_.settings.trustAccountDevices) return false;
  // When signed in, the account's own device list decides and message.vouched is not looked at.
  // When signed out there is no such list, so a linked device relies on the vouched mark instead.
  if (isLoggedIn()) {
    auto it = trustedDevices_.find(message.from.vxId);
    return it != trustedDevices_.end() && it->second;
  }
  return identity_.linked() && message.vouched;
}

bool AccountBook::trustsWithoutAsking(const IncomingMessage& message) const {
  for (const auto& c : contacts_) {
    // A contact marked trusted is enough by itself, whatever the trustAccountDevices setting says;
    // vouchesFor() is asked only when no contact matches.
    if (c.vxId == message.from.vxId && c.trusted) return true;
  }
  return vouchesFor(message);
}

Task<void> AccountBook::load() {
  auto hold = core_.retain();
  contacts_ = co_await core_.store->loadContacts();
  auto deleted = co_await core_.store->loadDeletedContacts();
  // Appends to the list instead of replacing it, so a second load() would enter the deletions
  // twice.
  for (auto& [id, contactId] : deleted) deletedContacts_.emplace_back(id, contactId);
  account_ = co_await core_.store->loadAccount();
}

// ---- Signing in and out ----

Task<AuthResult> AccountBook::login(std::string email, std::string password, std::optional<std::string> totp) {
  auto hold = core_.retain();
  std::optional<std::string> deviceToken = co_await core_.store->loadDeviceToken();
  AuthResult result =
      co_await core_.api->login(std::move(email), std::move(password), std::move(totp), std::move(deviceToken));
  co_return co_await signedIn(std::move(result));
}

Task<AuthResult> AccountBook::registerAccount(std::string email, std::string password) {
  auto hold = core_.retain();
  AuthResult result = co_await core_.api->registerAccount(std::move(email), std::move(password), core_.settings.locale,
                                                          identity_.fingerprint());
  co_return co_await signedIn(std::move(result));
}

Task<AuthResult> AccountBook::oauth(std::string provider, std::string idToken) {
  auto hold = core_.retain();
  AuthResult result = co_await core_.api->oauth(std::move(provider), std::move(idToken));
  co_return co_await signedIn(std::move(result));
}

Task<AuthResult> AccountBook::signedIn(AuthResult result) {
  auto hold = core_.retain();
  // An answer without a user leaves account_ as it was and skips linking and sync, but the caller
  // still gets the result.
  if (result.user) {
    account_ = result.user;
    co_await afterSignIn();
  }
  core_.notify();
  co_return result;
}

Task<void> AccountBook::afterSignIn() {
  // Linking comes first so that the device list read by the sync can already show this device with
  // its trusted flag.
  co_await linkDevice();
  if (core_.disposed) co_return;
  co_await syncAccountData();
}

Task<void> AccountBook::logout() {
  auto hold = core_.retain();
  if (!identity_.vxId().empty()) {
    try {
      // Has to come before api->logout(), while the sign-in that the request depends on is still
      // in place.
      co_await core_.api->setDeviceTrusted(identity_.vxId(), false);
    } catch (const std::exception&) {
      // Signing out goes on without the service.
    }
  }
  co_await core_.api->logout();
  account_.reset();
  trustedDevices_.clear();
  trustRefusal_.reset();
  core_.notify();
}

Task<void> AccountBook::deleteAccount(std::string password, std::optional<std::string> totp) {
  auto hold = core_.retain();
  // An exception from the service leaves the method here, so a refused deletion keeps account_
  // set.
  co_await core_.api->deleteAccount(std::move(password), std::move(totp));
  account_.reset();
  core_.notify();
}

// ---- Synchronisation ----

Task<void> AccountBook::syncAccountData() {
  auto hold = core_.retain();
  // A failure in any step ends the sync with a warning and does not reach the caller. What earlier
  // steps changed stays changed.
  try {
    account_ = co_await core_.api->me();
    co_await core_.store->saveAccount(account_);
    auto remote = co_await core_.api->contacts();
    if (core_.disposed) co_return;

    std::map<std::string, Contact> index;
    // The merge is keyed by vxId: a contact known to one side only is kept, and where both have it
    // the service's copy wins apart from the facts keepLocalFacts() carries over.
    for (const auto& c : contacts_) index[c.vxId] = c;
    for (auto s : remote) {
      auto pending = std::find_if(deletedContacts_.begin(), deletedContacts_.end(),
                                  [&](const auto& d) { return d.first == s.vxId; });
      if (pending != deletedContacts_.end()) {
        // A contact deleted here but still listed by the service stays out of the list. Its
        // service id is noted, because the deletion may have been recorded with an empty or local
        // id that the service cannot act on.
        pending->second = s.id;
        continue;
      }
      auto local = index.find(s.vxId);
      if (local != index.end()) keepLocalFacts(s, local->second);
      index[s.vxId] = std::move(s);
    }
    contacts_.clear();
    for (auto& [id, c] : index) contacts_.push_back(std::move(c));
    sortContacts();
    co_await core_.store->saveContacts(contacts_);

    auto sessions = co_await core_.api->sessions();
    if (core_.disposed) co_return;
    co_await mergeHistory_(std::move(sessions));

    // Runs after the merge, which has just filled in the service ids that these deletions need.
    co_await sendPendingDeletions();
    auto devices = co_await core_.api->devices();
    if (core_.disposed) co_return;
    // Rebuilt without a wait in between, so no other main loop code sees it half filled. Entries
    // without a text vx_id are skipped, and a missing or non-boolean "trusted" counts as false.
    trustedDevices_.clear();
    for (const auto& d : devices) {
      auto id = d.find("vx_id");
      if (id == d.end() || !id->is_string()) continue;
      auto trusted = d.find("trusted");
      trustedDevices_[VxIds::normalize(id->get<std::string>())] =
          trusted != d.end() && trusted->is_boolean() && trusted->get<bool>();
    }
    subscribePresence();
  } catch (const std::exception& e) {
    log(LogLevel::kWarning, std::string("account sync failed: ") + e.what());
  }
  core_.notify();
}

Task<void> AccountBook::sendPendingDeletions() {
  auto hold = core_.retain();
  if (!isLoggedIn() || deletedContacts_.empty()) co_return;
  // Works on a copy, since deleteContact() can change the live list during a wait and invalidate
  // its iterators. Finished entries are then erased from the live list by vxId.
  auto entries = deletedContacts_;
  for (const auto& [vxId, id] : entries) {
    bool done = true;
    try {
      // An empty id means there is nothing to ask the service for, so the entry counts as done and
      // is dropped.
      if (!id.empty()) co_await core_.api->deleteContact(id);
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
  co_await storeDeletedContacts();
}

// ---- Address book and presence ----

Task<void> AccountBook::saveContact(Contact contact) {
  auto hold = core_.retain();
  // A contact with no id is new, and so is one whose id is no longer in the list.
  auto position = contact.id.empty() ? contacts_.end()
                                     : std::find_if(contacts_.begin(), contacts_.end(),
                                                    [&](const Contact& c) { return c.id == contact.id; });
  const bool isNew = position == contacts_.end();
  // Copied because the service's answer replaces contact and may carry another id, while the
  // second lookup needs the id the list entry has.
  const std::string id = contact.id;
  if (isLoggedIn()) {
    try {
      Contact answer;
      if (isNew) {
        answer = co_await core_.api->createContact(contact);
      } else {
        answer = co_await core_.api->updateContact(contact);
      }
      keepLocalFacts(answer, contact);
      contact = std::move(answer);
    } catch (const std::exception&) {
      // Kept locally; sent again when saved again.
    }
  }
  if (core_.disposed) co_return;
  // Still empty when signed out or when creation failed; a local id lets later edits find this
  // entry.
  if (contact.id.empty()) contact.id = newUuid();
  // Looked up again: the list may have changed while the service answered.
  auto again = id.empty()
                   ? contacts_.end()
                   : std::find_if(contacts_.begin(), contacts_.end(), [&](const Contact& c) { return c.id == id; });
  if (again == contacts_.end()) {
    contacts_.push_back(std::move(contact));
  } else {
    *again = std::move(contact);
  }
  sortContacts();
  co_await core_.store->saveContacts(contacts_);
  subscribePresence();
  core_.notify();
}

Task<void> AccountBook::deleteContact(Contact contact) {
  auto hold = core_.retain();
  // Matches by vxId as well as by id, so duplicates of the same device go together.
  std::erase_if(contacts_, [&](const Contact& c) {
    return (!contact.id.empty() && c.id == contact.id) || c.vxId == contact.vxId;
  });
  auto pending = std::find_if(deletedContacts_.begin(), deletedContacts_.end(),
                              [&](const auto& d) { return d.first == contact.vxId; });
  if (pending != deletedContacts_.end()) {
    pending->second = contact.id;
  } else {
    deletedContacts_.emplace_back(contact.vxId, contact.id);
  }
  core_.notify();
  co_await core_.store->saveContacts(contacts_);
  // Stored before the service is asked, so a deletion that fails now survives a restart and is
  // tried again by a later sync.
  co_await storeDeletedContacts();
  subscribePresence();
  co_await sendPendingDeletions();
}

void AccountBook::subscribePresence() {
  if (core_.disposed) return;
  std::vector<std::string> ids;
  for (const auto& c : peerContacts()) {
    // Several contacts may share a vxId; each id is subscribed once, in list order.
    if (std::find(ids.begin(), ids.end(), c.vxId) == ids.end()) ids.push_back(c.vxId);
  }
  core_.signaling->subscribePresence(ids);
}

void AccountBook::applyPresence(const PresenceMessage& message) {
  for (const auto& item : message.items) {
    // Goes through the whole list without stopping at a match, so contacts sharing a vxId all get
    // the new presence.
    for (auto& c : contacts_) {
      if (c.vxId != item.vxId) continue;
      c.online = item.online;
      c.lastSeen = item.lastSeen;
    }
  }
  core_.notify();
}

// ---- Device linking and trust ----

Task<void> AccountBook::linkDevice() {
  auto hold = core_.retain();
  if (!isLoggedIn()) co_return;
  auto token = co_await core_.store->loadDeviceToken();
  // Without a token there is nothing to link. A failed link is only logged, so the trusted flag
  // below is still sent.
  if (token && !token->empty()) {
    try {
      co_await core_.api->linkDevice(*token, identity_.fingerprint());
    } catch (const std::exception& e) {
      log(LogLevel::kWarning, std::string("device link failed: ") + e.what());
    }
  }
  if (core_.disposed) co_return;
  co_await updateTrustedFlag();
}

Task<void> AccountBook::updateTrustedFlag() {
  auto hold = core_.retain();
  // With no vxId yet there is no device to flag; adoptRegistration() leads here again through
  // linkDevice().
  if (!isLoggedIn() || identity_.vxId().empty()) co_return;
  // Read once before the wait, so a refusal is judged against the value that was sent even if the
  // setting changes meanwhile.
  const bool wanted = core_.settings.trustAccountDevices;
  try {
    co_await core_.api->setDeviceTrusted(identity_.vxId(), wanted);
    trustRefusal_.reset();
  } catch (const ApiException& e) {
    // Only a refused request to be trusted is kept as a refusal. Failures other than ApiException
    // leave the earlier value alone.
    trustRefusal_ = wanted ? std::optional<std::string>(e.code()) : std::nullopt;
    log(LogLevel::kWarning, "trusted flag refused: " + e.code());
  } catch (const std::exception& e) {
    log(LogLevel::kWarning, std::string("trusted flag failed: ") + e.what());
  }
  core_.notify();
}

Task<bool> AccountBook::linkHostToAccount(std::shared_ptr<SessionEngine> engine) {
  auto hold = core_.retain();
  if (!isLoggedIn()) co_return false;
  auto token = co_await engine->requestLinkToken();
  if (!token) co_return false;
  // The peer's fingerprint is not known here.
  std::string noFingerprint;
  co_await core_.api->linkDevice(*token, std::move(noFingerprint));
  // The peer is told only once the service has accepted the link; an exception above skips this
  // and goes to the caller.
  engine->notifyLinked();
  co_await syncAccountData();
  co_return true;
}

void AccountBook::linkWhenConnected(const std::shared_ptr<SessionEngine>& engine) {
  // The owner token guards `this`: the book lives as long as its controller.
  std::weak_ptr<void> owner = core_.retain();
  std::weak_ptr<SessionEngine> weakEngine = engine;
  // Holds weak pointers, so a watch that stays registered does not itself keep the engine or the
  // controller alive.
  auto check = [this, owner, weakEngine] {
    auto held = owner.lock();
    auto e = weakEngine.lock();
    if (!held || !e || core_.disposed) return;
    if (!linkWatches_.count(e.get())) return;  // already decided
    if (e->phase() == SessionPhase::connected) {
      // Erased before the link starts, so further phase changes find no entry and cannot start it
      // a second time.
      linkWatches_.erase(e.get());
      spawn(runLinkWhenConnected(e), "device link failed: ");
    } else if (isFinal(e->phase())) {
      linkWatches_.erase(e.get());
    }
  };
  // The entry must exist before check() runs, as check() ignores engines without one. The direct
  // call covers an engine that is already connected or finished and may report no further change.
  linkWatches_[engine.get()] = engine->observe(check);
  check();
}

Task<void> AccountBook::runLinkWhenConnected(std::shared_ptr<SessionEngine> engine) {
  auto hold = core_.retain();
  bool linked = false;
  try {
    linked = co_await linkHostToAccount(engine);
  } catch (const std::exception& e) {
    log(LogLevel::kWarning, std::string("device link failed: ") + e.what());
  }
  // Both a missing token and an exception end as linkRefused.
  if (!engine->disposed()) engine->events().emit(linked ? SessionEvent::linkedHost : SessionEvent::linkRefused);
}

Task<void> AccountBook::adoptRegistration(RegisteredMessage message) {
  auto hold = core_.retain();
  if (core_.settings.trustAccountDevices) {
    // An untrusted answer with a reason records that reason; a trusted one, or one without a
    // reason, clears it. linkDevice() may then replace it through updateTrustedFlag().
    trustRefusal_ = message.trusted || message.trustedReason.empty()
                        ? std::nullopt
                        : std::optional<std::string>(message.trustedReason);
  }
  co_await linkDevice();
}

Task<void> AccountBook::noteConnected(std::string vxId, DateTime at) {
  auto hold = core_.retain();
  for (auto& c : contacts_) {
    // Set in memory before the save, so a sync merging meanwhile already sees the new time.
    if (c.vxId == vxId) c.lastConnected = at;
  }
  co_await core_.store->saveContacts(contacts_);
}

Task<void> AccountBook::uploadAccessLists() {
  auto hold = core_.retain();
  if (!isLoggedIn()) co_return;
  try {
    co_await core_.api->putBlocklist(core_.settings.allowList, core_.settings.blockList);
  } catch (const std::exception&) {
    // The lists are uploaded again with the next change.
  }
}

void AccountBook::setTrustedAccess(const std::string& id, bool trusted) {
  // Uses the same key form as the sync. The change is local and lasts until the next sync rebuilds
  // the map from the service's list.
  trustedDevices_[VxIds::normalize(id)] = trusted;
  core_.notify();
}

}  // namespace vx
