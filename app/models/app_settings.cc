// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/models/app_settings.h"

#include "base/json_read.h"
#include "base/json_write.h"

namespace vx {
// Converts the settings to and from one flat JSON object, in which the nested server's three
// fields sit beside the others. Both directions spell out every key by hand, so a new field needs
// a line in each, and a key renamed on one side only is read back as absent and falls to its
// fallback.
Json AppSettings::toJson() const {
  Json j = Json::object();
  j["display_name"] = validUtf8(displayName);
  j["locale"] = validUtf8(locale);
  j["theme_mode"] = validUtf8(themeMode);
  j["accepts_incoming"] = acceptsIncoming;
  j["auto_lock"] = autoLock;
  j["telemetry"] = telemetry;
  j["allow_list"] = stringArrayJson(allowList);
  j["block_list"] = stringArrayJson(blockList);
  j["permanent_password_set"] = permanentPasswordSet;
  j["quality_mode"] = validUtf8(qualityMode);
  j["device_name"] = validUtf8(deviceName);
  j["run_in_background"] = runInBackground;
  j["hide_dock_icon"] = hideDockIcon;
  j["launch_at_login"] = launchAtLogin;
  j["floating_session_tools"] = floatingSessionTools;
  j["show_session_stats"] = showSessionStats;
  j["mini_when_hosted"] = miniWhenHosted;
  j["touch_pointer_mode"] = validUtf8(touchPointerMode);
  // This key differs from its field name; renaming it to match would make stored opt-ins read as
  // the default, false.
  j["trust_account_devices_opt_in"] = trustAccountDevices;
  j["auto_accept_session_password"] = autoAcceptSessionPassword;
  j["signaling_url"] = validUtf8(server.signalingUrl);
  j["api_url"] = validUtf8(server.apiUrl);
  j["certificate_sha256"] = validUtf8(server.certificateSha256);
  return j;
}

AppSettings AppSettings::fromJson(const Json& json) {
  requireObject(json, "settings");
  // Supplies the fallbacks from the header's initializers, so a default is changed there alone:
  // without "theme_mode" the result is "system", without "telemetry" it is true.
  const AppSettings d;
  // Filled field by field and returned only at the end, so a read that throws leaves the caller
  // with no half-read settings.
  AppSettings s;
  s.displayName = readString(json, "display_name", d.displayName);
  s.locale = readString(json, "locale", d.locale);
  s.themeMode = readString(json, "theme_mode", d.themeMode);
  s.acceptsIncoming = readBool(json, "accepts_incoming", d.acceptsIncoming);
  s.autoLock = readBool(json, "auto_lock", d.autoLock);
  s.telemetry = readBool(json, "telemetry", d.telemetry);
  s.allowList = readStringList(json, "allow_list");
  s.blockList = readStringList(json, "block_list");
  s.permanentPasswordSet = readBool(json, "permanent_password_set", d.permanentPasswordSet);
  s.qualityMode = readString(json, "quality_mode", d.qualityMode);
  s.deviceName = readString(json, "device_name", d.deviceName);
  s.runInBackground = readBool(json, "run_in_background", d.runInBackground);
  s.hideDockIcon = readBool(json, "hide_dock_icon", d.hideDockIcon);
  s.launchAtLogin = readBool(json, "launch_at_login", d.launchAtLogin);
  s.floatingSessionTools = readBool(json, "floating_session_tools", d.floatingSessionTools);
  s.showSessionStats = readBool(json, "show_session_stats", d.showSessionStats);
  s.miniWhenHosted = readBool(json, "mini_when_hosted", d.miniWhenHosted);
  s.touchPointerMode = readString(json, "touch_pointer_mode", d.touchPointerMode);
  s.trustAccountDevices = readBool(json, "trust_account_devices_opt_in", d.trustAccountDevices);
  s.autoAcceptSessionPassword = readBool(json, "auto_accept_session_password", d.autoAcceptSessionPassword);
  // With both URLs empty, names() is false and chooseServer passes over this source, so a
  // fingerprint stored alone has no effect.
  s.server.signalingUrl = readString(json, "signaling_url", "");
  s.server.apiUrl = readString(json, "api_url", "");
  s.server.certificateSha256 = readString(json, "certificate_sha256", "");
  return s;
}

}  // namespace vx
