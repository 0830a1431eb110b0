// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/services/identity/provisioning.h"

#include <cstdlib>
#include <memory>

#include "app/services/storage/config_dirs.h"
#include "app/services/storage/file_io.h"
#include "base/json.h"
#include "base/json_read.h"
#include "base/log.h"
#include "base/type_name.h"

namespace vx {
namespace {

std::string trimmed(const std::string& s) {
  const char* ws = " \t\r\n\v\f";
  auto first = s.find_first_not_of(ws);
  if (first == std::string::npos) return "";
  return s.substr(first, s.find_last_not_of(ws) - first + 1);
}

// Folds blank into absent: " a@b " becomes "a@b", while "   " becomes none. The passwords do not
// go through here, since white space can be part of them.
std::optional<std::string> nonBlank(std::optional<std::string> text) {
  if (!text) return std::nullopt;
  std::string t = trimmed(*text);
  if (t.empty()) return std::nullopt;
  return t;
}

// Absent gives none, but a present value of another type, such as 1 or "true", throws, so one
// wrong switch rejects the whole file.
std::optional<bool> optionalBool(const Json& obj, std::string_view key) {
  const Json* v = findValue(obj, key);
  if (!v) return std::nullopt;
  if (!v->is_boolean()) throw JsonDecodeError(std::string(key) + " is not a boolean");
  return v->get<bool>();
}

}  // namespace

ProvisioningData Provisioning::parse(const std::string& text) {
  Json root = Json::parse(text);
  requireObject(root, "provisioning file");
  ProvisioningData d;
  d.email = nonBlank(readOptionalString(root, "email"));
  d.password = readOptionalString(root, "password");
  d.totp = nonBlank(readOptionalString(root, "totp"));
  d.permanentPassword = readOptionalString(root, "permanent_password");
  d.acceptsIncoming = optionalBool(root, "accepts_incoming");
  d.launchAtLogin = optionalBool(root, "launch_at_login");
  d.server.signalingUrl = nonBlank(readOptionalString(root, "signaling_url")).value_or("");
  d.server.apiUrl = nonBlank(readOptionalString(root, "api_url")).value_or("");
  d.server.certificateSha256 = nonBlank(readOptionalString(root, "certificate_sha256")).value_or("");
  return d;
}

Provisioning::Provisioning() : base_(ConfigDirs::configBaseWithoutFallback()) {}

std::optional<std::string> Provisioning::filePath() const {
  if (!base_) return std::nullopt;
  return *base_ + "/vexel/provision.json";
}

std::optional<std::string> Provisioning::legacyFilePath() const {
  if (!base_) return std::nullopt;
  return *base_ + "/tolvane/provision.json";
}

Task<std::optional<ProvisioningData>> Provisioning::load() const {
  auto path = filePath();
  auto legacy = legacyFilePath();
  // Both paths come from the same base, so this check also covers the legacy path dereferenced
  // below.
  if (!path) co_return std::nullopt;
  try {
    auto text = co_await FileIo::read(*path);
    // The legacy file is read only when the first read finds nothing. A current file that is
    // present but invalid goes to the handler below and is not replaced by the legacy one.
    if (!text) text = co_await FileIo::read(*legacy);
    if (!text) co_return std::nullopt;
    co_return parse(*text);
  } catch (const std::exception& e) {
    // Only the type name is logged, because a parser's message can quote the text and this file
    // can hold passwords.
    log(LogLevel::kWarning, "provisioning file is not valid: " + typeNameOf(e));
  }
  co_return std::nullopt;
}

Task<void> Provisioning::consume() const {
  auto path = filePath();
  auto legacy = legacyFilePath();
  if (!path) co_return;
  const std::string paths[] = {*path, *legacy};
  // The try block sits inside the loop so that failing to delete one file does not spare the
  // other.
  for (const auto& p : paths) {
    try {
      co_await FileIo::remove(p);
    } catch (const std::exception&) {
      // Left for the next start to try again; nothing else depends on it.
    }
  }
}

}  // namespace vx
