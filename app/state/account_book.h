// SPDX-License-Identifier: GPL-3.0-or-later
// AccountBook: the optional account and the address book. Signs in and out
// (password, registration, OAuth), synchronises the account, contacts,
// history and trusted devices with the account service, keeps the contacts
// (with deletions made offline until the service has them) and their
// presence, links this device or a host to the account and keeps the
// account-trust flag.
//
// A part of the application controller: it reaches the shared services
// through ControllerCore, reads the device's identity, and hands the
// service's history to the session directory through `mergeHistory`. Main
// thread only.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/services/account/auth_result.h"
#include "app/services/session/session_engine.h"
#include "app/state/controller_core.h"
#include "app/state/device_identity.h"
#include "base/task.h"
#include "protocol/account/account.h"
#include "protocol/account/contact.h"
#include "protocol/account/session_record.h"

namespace vx {

class AccountBook {
 public:
  // Adds the account service's session records to the history.
  using HistoryHook = std::function<Task<void>(std::vector<SessionRecord>)>;

  AccountBook(ControllerCore& core, const DeviceIdentity& identity, HistoryHook mergeHistory);
  AccountBook(const AccountBook&) = delete;
  AccountBook& operator=(const AccountBook&) = delete;

  const std::optional<Account>& account() const { return account_; }
  const std::vector<Contact>& contacts() const { return contacts_; }
  // Device ID -> server contact id, in the order the deletions were made.
  const std::vector<std::pair<std::string, std::string>>& deletedContacts() const { return deletedContacts_; }
  const std::map<std::string, bool>& trustedDevices() const { return trustedDevices_; }
  const std::optional<std::string>& trustRefusal() const { return trustRefusal_; }
  bool isLoggedIn() const;
  // The contacts without this device.
  std::vector<Contact> peerContacts() const;
  // The name peers see: the device's (or the settings') name, with the
  // account's display name before it when signed in.
  std::string localPeerName() const;
  // Whether `id` is one of the account's trusted devices.
  bool canControlWithoutPassword(const std::string& id) const;
  // A "trusted" request from one of the account's trusted devices: signed
  // in, the device list marks it trusted; signed out but linked, the
  // service vouched for it.
  bool vouchesFor(const IncomingMessage& message) const;
  // A "trusted" request that starts without asking the user: from a
  // contact marked trusted, or vouched for by the account.
  bool trustsWithoutAsking(const IncomingMessage& message) const;

  // Start-up: the stored account, contacts and pending deletions.
  Task<void> load();

  Task<AuthResult> login(std::string email, std::string password, std::optional<std::string> totp = std::nullopt);
  // "register" is a reserved word in C++.
  Task<AuthResult> registerAccount(std::string email, std::string password);
  Task<AuthResult> oauth(std::string provider, std::string idToken);
  Task<void> logout();
  // Deletes the account on the service, proven by its password (and a code
  // when two-factor codes are on).
  Task<void> deleteAccount(std::string password, std::optional<std::string> totp = std::nullopt);
  Task<void> syncAccountData();
  Task<void> saveContact(Contact contact);
  Task<void> deleteContact(Contact contact);
  // Subscribes to the presence of every peer contact.
  void subscribePresence();
  void applyPresence(const PresenceMessage& message);
  // A session with `vxId` connected at `at`: its contact remembers it.
  Task<void> noteConnected(std::string vxId, DateTime at);

  Task<bool> linkHostToAccount(std::shared_ptr<SessionEngine> engine);
  // Links the host of `engine` once it connects (its events tell the screen
  // how it went); forgets it if the session ends first.
  void linkWhenConnected(const std::shared_ptr<SessionEngine>& engine);
  // The session went away: its link, if still waiting, is dropped.
  void forgetSession(const SessionEngine* engine) { linkWatches_.erase(engine); }
  // Sets the trusted-access entry of a device ID (normalised), so that a
  // device that refused the trusted path is asked for a password next time.
  void setTrustedAccess(const std::string& id, bool trusted);
  // The service's "registered" answer: its trust verdict, then the device
  // link when signed in.
  Task<void> adoptRegistration(RegisteredMessage message);
  // Sends the account-trust setting to the service.
  Task<void> updateTrustedFlag();
  // Sends the allow and block lists when signed in; a failure waits for
  // the next change.
  Task<void> uploadAccessLists();

  void dispose();

 private:
  Task<void> afterSignIn();
  Task<AuthResult> signedIn(AuthResult result);
  Task<void> linkDevice();
  Task<void> sendPendingDeletions();
  Task<void> storeDeletedContacts();
  void sortContacts();
  Task<void> runLinkWhenConnected(std::shared_ptr<SessionEngine> engine);

  ControllerCore& core_;
  const DeviceIdentity& identity_;
  HistoryHook mergeHistory_;
  std::optional<Account> account_;
  std::vector<Contact> contacts_;
  std::vector<std::pair<std::string, std::string>> deletedContacts_;
  std::map<std::string, bool> trustedDevices_;
  std::optional<std::string> trustRefusal_;
  // linkWhenConnected observations, released once they have decided.
  std::map<const SessionEngine*, Subscription> linkWatches_;
};

}  // namespace vx
