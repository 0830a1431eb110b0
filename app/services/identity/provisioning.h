// SPDX-License-Identifier: GPL-3.0-or-later
// Provisioning: reads the one-shot set-up file an administrator may place in
// the user's configuration directory ("<config>/vexel/provision.json", or the
// earlier product's "<config>/tolvane/provision.json" when only that one
// exists), and deletes both once the controller has applied it. Nothing is
// looked for when neither XDG_CONFIG_HOME nor HOME is set. Main thread only.
#pragma once

#include <optional>
#include <string>

#include "app/models/server_address.h"
#include "base/task.h"

namespace vx {

// The file's content after the reading rules; an absent field was not in the
// file (or was blank where blank counts as absent).
struct ProvisioningData {
  std::optional<std::string> email;              // surrounding white space removed, never blank
  std::optional<std::string> password;           // as written
  std::optional<std::string> totp;               // surrounding white space removed, never blank
  std::optional<std::string> permanentPassword;  // as written; the applier checks its length
  std::optional<bool> acceptsIncoming;
  std::optional<bool> launchAtLogin;
  // "signaling_url", "api_url", "certificate_sha256": white space removed,
  // blank counts as absent.
  ServerAddress server;

  bool operator==(const ProvisioningData&) const = default;
};

class Provisioning {
 public:
  // The configuration base comes from the environment at construction.
  Provisioning();
  // An explicit configuration base; none means there is no provisioning file.
  explicit Provisioning(std::optional<std::string> configBase) : base_(std::move(configBase)) {}

  // The parsed file, or none when there is no file or it is not valid (then
  // "provisioning file is not valid: " + the error's type name is logged and
  // the file is left in place).
  Task<std::optional<ProvisioningData>> load() const;

  // The reading rules applied to a file's text; JsonDecodeError when it is
  // not a JSON object of the expected types.
  static ProvisioningData parse(const std::string& text);

  // Deletes the file and the legacy file where they exist; errors ignored.
  Task<void> consume() const;

 private:
  std::optional<std::string> filePath() const;
  std::optional<std::string> legacyFilePath() const;

  std::optional<std::string> base_;
};

}  // namespace vx
