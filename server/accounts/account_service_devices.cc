// SPDX-License-Identifier: GPL-3.0-or-later
// AccountService, continued: the devices linked to an account and their
// trusted mark. A device is linked by presenting its signaling device token,
// which only that device holds, or a one-time link code it asked the
// signaling service for.
#include "base/log.h"
#include "base/scheduler.h"
#include "server/accounts/account_service.h"
#include "server/accounts/request_body.h"
#include "server/accounts/service_error.h"
#include "server/device_tokens.h"

namespace vx::server {

namespace {

// The link of a device to the caller's account; 403 "account_required"
// when the device is not linked to it.
DeviceLink ownLink(AccountStore& store, const std::string& accountId, const std::string& vxId) {
  auto link = store.findDeviceLink(vxId);
  if (!link || link->accountId != accountId)
    throw ServiceError(403, "account_required", "this device is not linked to your account");
  return *link;
}

}  // namespace

HttpResponse AccountService::onListDevices(const HttpRequest& request) {
  const Caller caller = authenticate(request);
  Json list = Json::array();
  for (const auto& link : store_.deviceLinks(caller.account.id)) list.push_back(deviceJson(link));
  Json answer = Json::object();
  answer["items"] = std::move(list);
  return HttpResponse::json(200, answer);
}

HttpResponse AccountService::onLinkDevice(const HttpRequest& request) {
  const Caller caller = authenticate(request);
  RequestBody body(request, limits_.maxBodyBytes);
  const std::string token = body.requireString("device_token", 256);
  const std::string fingerprint = body.optionalString("fingerprint", 128).value_or("");
  // The device's own token (its user signed in on it), or a one-time link
  // code the device handed to a peer that controls it.
  auto device = devices_.findByTokenHash(DeviceTokens::hash(token));
  if (!device && hooks_.redeemLinkCode) {
    if (auto vxId = hooks_.redeemLinkCode(token)) device = devices_.find(*vxId);
  }
  if (!device) throw ServiceError(403, "invalid_device_token", "no device holds this token");
  const auto before = store_.findDeviceLink(device->vxId);
  store_.linkDevice(DeviceLink{device->vxId, caller.account.id, fingerprint, false, nowWallMillis()});
  if (!before || before->accountId != caller.account.id) {
    log("device linked: " + device->vxId + " to account " + caller.account.id);
    notifyDevices({device->vxId});
  }
  return HttpResponse::json(200, deviceJson(*store_.findDeviceLink(device->vxId)));
}

HttpResponse AccountService::onSetDeviceTrusted(const HttpRequest& request) {
  const Caller caller = authenticate(request);
  RequestBody body(request, limits_.maxBodyBytes);
  const bool trusted = body.requireBool("trusted");
  const std::string& vxId = request.params.at("vx_id");
  DeviceLink link = ownLink(store_, caller.account.id, vxId);
  if (trusted && !caller.account.totpEnabled)
    throw ServiceError(403, "totp_required", "turn on two-factor codes before trusting devices");
  if (link.trusted != trusted) {
    store_.setDeviceTrusted(vxId, trusted);
    link.trusted = trusted;
    log("device " + std::string(trusted ? "trusted: " : "no longer trusted: ") + vxId);
    notifyDevices({vxId});
  }
  return HttpResponse::json(200, deviceJson(link));
}

HttpResponse AccountService::onUnlinkDevice(const HttpRequest& request) {
  const Caller caller = authenticate(request);
  const std::string& vxId = request.params.at("vx_id");
  ownLink(store_, caller.account.id, vxId);
  store_.unlinkDevice(vxId);
  log("device unlinked: " + vxId);
  notifyDevices({vxId});
  HttpResponse r;
  r.status = 204;
  return r;
}

}  // namespace vx::server
