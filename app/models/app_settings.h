// SPDX-License-Identifier: GPL-3.0-or-later
// AppSettings: the user's settings, one instance owned by the application
// controller and stored under the settings key. A plain value with public
// fields: holders treat it as immutable and make a change by building a
// modified copy (copyWith) that they hand to the controller. The defaults of
// the fields are the default settings. Any thread.
#pragma once

#include <string>
#include <vector>

#include "app/models/server_address.h"
#include "base/json.h"

namespace vx {

struct AppSettings {
  // Name shown to peers; empty means the device name is used.
  std::string displayName;
  // Interface language, "en" or "fr".
  std::string locale = "fr";
  // "light", "dark"; anything else follows the desktop.
  std::string themeMode = "system";
  bool acceptsIncoming = true;
  bool autoLock = false;
  bool telemetry = true;
  // Device IDs; when not empty only these may request a session.
  std::vector<std::string> allowList;
  // Device IDs always refused.
  std::vector<std::string> blockList;
  bool permanentPasswordSet = false;
  // Name of a QualityMode, kept as text so that an unknown name survives.
  std::string qualityMode = "balanced";
  // When not empty, replaces the detected device name.
  std::string deviceName;
  bool runInBackground = true;
  bool hideDockIcon = false;
  bool launchAtLogin = false;
  bool floatingSessionTools = false;
  bool showSessionStats = false;
  bool miniWhenHosted = true;
  // "trackpad", "direct" or "" for automatic.
  std::string touchPointerMode;
  bool trustAccountDevices = false;
  bool autoAcceptSessionPassword = false;
  // The server the user chose on the settings screen; naming none leaves
  // the choice to the provisioning file, the system file, the environment
  // and the compiled default.
  ServerAddress server;

  // Every key, in the stored order.
  Json toJson() const;
  // Absent or null keys take the defaults; unknown keys are ignored; a
  // wrongly typed value throws JsonDecodeError.
  static AppSettings fromJson(const Json& json);

  // A copy with the changes `edit` makes to it:
  //   settings.copyWith([](AppSettings& s) { s.locale = "en"; })
  template <class Edit>
  AppSettings copyWith(Edit&& edit) const {
    AppSettings copy = *this;
    edit(copy);
    return copy;
  }

  friend bool operator==(const AppSettings&, const AppSettings&) = default;
};

}  // namespace vx
