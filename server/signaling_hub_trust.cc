// SPDX-License-Identifier: GPL-3.0-or-later
// SignalingHub, continued: account trust. "registered" tells a device
// whether it is linked to an account and whether account trust is in force
// for it; a "connect" of kind "trusted" reaches a host only while that is
// so and the requester is a device of the same account that the account
// marked trusted; it then carries "vouched": true.
#include "base/log.h"
#include "base/scheduler.h"
#include "protocol/vx_ids.h"
#include "server/signaling_hub.h"
#include "server/sqlite_statement.h"

namespace vx::server {

SignalingHub::TrustView SignalingHub::trustFor(const std::string& vxId, bool optIn) {
  TrustView v;
  if (!trust_) return v;  // no account service: nothing to report
  DeviceTrust t;
  try {
    t = trust_->trustOf(vxId);
  } catch (const StoreError& e) {
    log(LogLevel::kError, "signaling storage error: " + std::string(e.what()));
    v.reason = "unavailable";
    return v;
  }
  v.linked = t.linked;
  v.accountId = t.accountId;
  // The first unmet condition, in the order a user fixes them.
  if (!t.linked) {
    v.reason = "not_linked";
  } else if (!t.accountHasTotp) {
    v.reason = "totp_required";
  } else if (!t.markedTrusted) {
    v.reason = "not_trusted";
  } else if (!optIn) {
    v.reason = "not_opted_in";
  } else {
    v.trusted = true;
  }
  return v;
}

void SignalingHub::sendRegistered(Connection& c, const std::string& deviceToken) {
  TrustView v = trustFor(c.vxId, c.trustedOptIn);
  const std::int64_t now = nowWallMillis();
  RegisteredMessage m;
  m.vxId = c.vxId;
  m.deviceToken = deviceToken;
  const Json ice = ice_.forDevice(c.vxId, now);
  m.ice = IceConfig::fromJson(&ice);
  m.linked = v.linked;
  m.trusted = v.trusted;
  m.trustedReason = v.reason;
  c.peer->send(SignalingWire::registered(m));
  c.sentTrust = std::move(v);
  c.iceRenewAtMillis = ice_.renewAtMillis(now);
}

void SignalingHub::refreshTrust(const std::string& vxId) {
  if (!online_.count(vxId)) {
    // Its socket may be on another node, which then sends the update.
    state_->forwardTrustChange(vxId);
    return;
  }
  refreshLocalTrust(vxId);
}

void SignalingHub::refreshLocalTrust(const std::string& vxId) {
  auto it = online_.find(vxId);
  Connection* c = it == online_.end() ? nullptr : find(it->second);
  if (!c) return;
  // Only a real change is sent: the app answers every "registered" by
  // linking and setting its trusted flag again, which must not loop.
  if (c->sentTrust && *c->sentTrust == trustFor(vxId, c->trustedOptIn)) return;
  sendRegistered(*c, "");
  log("registration updated: #" + std::to_string(c->id) + " " + vxId + " (account trust changed)");
}

bool SignalingHub::hostOptedIn(const std::string& hostId) {
  auto it = online_.find(hostId);
  if (const Connection* host = it == online_.end() ? nullptr : find(it->second)) return host->trustedOptIn;
  // On another node: its last registration, as stored.
  if (!VxIds::isValid(hostId, nullptr)) return false;
  const auto record = store_.find(hostId);
  return record && record->profile.trustedOptIn;
}

bool SignalingHub::trustedConnectAllowed(const Connection& client, const std::string& hostId) {
  if (!trust_) return false;
  const TrustView hostView = trustFor(hostId, hostOptedIn(hostId));
  if (!hostView.trusted) return false;
  // Being linked to the account is not enough for the requester: the account
  // must have marked it trusted as well.
  DeviceTrust requester;
  try {
    requester = trust_->trustOf(client.vxId);
  } catch (const StoreError& e) {
    log(LogLevel::kError, "signaling storage error: " + std::string(e.what()));
    return false;
  }
  return requester.linked && requester.markedTrusted && requester.accountId == hostView.accountId;
}

}  // namespace vx::server
