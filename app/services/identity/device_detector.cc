// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/services/identity/device_detector.h"

#include <glib.h>

#include <cxxabi.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <typeinfo>

#include "app/services/crypto/crypto_service.h"
#include "app/services/identity/hardware_id.h"
#include "base/log.h"
#include "base/text.h"

namespace vx {

namespace {

namespace fs = std::filesystem;
using KeyValues = std::map<std::string, std::string>;

// The file's content, or none when it does not exist; throws when it exists
// but cannot be read.
std::optional<std::string> readIfPresent(const fs::path& path) {
  std::error_code ec;
  const auto status = fs::status(path, ec);
  if (status.type() == fs::file_type::not_found) return std::nullopt;
  if (ec) throw std::runtime_error(path.string() + ": " + ec.message());
  if (fs::is_directory(status)) throw std::runtime_error(path.string() + ": is a directory");
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error(path.string() + ": cannot open");
  std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw std::runtime_error(path.string() + ": cannot read");
  return content;
}

// The value of a release-file assignment: quoted values lose their quotes,
// and inside double quotes a backslash escapes the next character, as in
// the shell syntax these files follow.
std::string unquote(std::string_view v) {
  if (v.size() >= 2 && v.front() == '\'' && v.back() == '\'') return std::string(v.substr(1, v.size() - 2));
  if (v.size() >= 2 && v.front() == '"' && v.back() == '"') {
    std::string out;
    v = v.substr(1, v.size() - 2);
    for (std::size_t i = 0; i < v.size(); ++i) {
      if (v[i] == '\\' && i + 1 < v.size()) ++i;
      out.push_back(v[i]);
    }
    return out;
  }
  return std::string(v);
}

KeyValues parseReleaseFile(const std::string& text) {
  KeyValues values;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    const std::string l = text::trimSpace(line);
    if (l.empty() || l[0] == '#') continue;
    const auto eq = l.find('=');
    if (eq == std::string::npos) continue;
    values[text::trimSpace(l.substr(0, eq))] = unquote(text::trimSpace(l.substr(eq + 1)));
  }
  return values;
}

// A non-empty value of key, or none.
std::optional<std::string> valueOf(const KeyValues& values, const std::string& key) {
  auto it = values.find(key);
  if (it == values.end() || it->second.empty()) return std::nullopt;
  return it->second;
}

struct OsDescription {
  std::string version;
  std::string prettyName;
};

OsDescription readOsDescription(const DeviceFilePaths& paths) {
  auto release = readIfPresent(paths.osRelease);
  if (!release) release = readIfPresent(paths.osReleaseFallback);
  const KeyValues os = parseReleaseFile(release.value_or(""));
  std::optional<std::string> version = valueOf(os, "VERSION_ID");
  std::optional<std::string> name = valueOf(os, "PRETTY_NAME");
  if (!version || !name) {
    const KeyValues lsb = parseReleaseFile(readIfPresent(paths.lsbRelease).value_or(""));
    if (!version) version = valueOf(lsb, "DISTRIB_RELEASE");
    if (!name) name = valueOf(lsb, "DISTRIB_DESCRIPTION");
  }
  return {version.value_or(""), name.value_or("Linux")};
}

// "/etc/machine-id" without surrounding white space; "" when unreadable.
std::string readMachineIdFile(const fs::path& path) {
  try {
    return text::trimSpace(readIfPresent(path).value_or(""));
  } catch (const std::exception&) {
    return {};
  }
}

// Asks one fallback source; an empty answer or an error counts as none.
Task<std::string> askSource(const DeviceDetector::MachineIdSource& source) {
  if (!source) co_return std::string();
  try {
    auto id = co_await source();
    co_return id ? text::trimSpace(*id) : std::string();
  } catch (const std::exception& e) {
    log(LogLevel::kWarning, std::string("device info failed: ") + e.what());
  }
  co_return std::string();
}

std::string typeName(const std::exception& e) {
  const char* mangled = typeid(e).name();
  int status = 0;
  std::unique_ptr<char, decltype(&std::free)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                        &std::free);
  return status == 0 && demangled ? demangled.get() : mangled;
}

// The user's full name (else login name) and the host name, as known.
std::string userAndHost(const DeviceFilePaths& paths) {
  std::string user;
  if (paths.userName) {
    user = *paths.userName;
  } else {
    const char* real = g_get_real_name();
    // GLib answers "Unknown" when the account has no full name.
    user = real && std::string_view(real) != "Unknown" ? real : "";
    if (user.empty() && g_get_user_name()) user = g_get_user_name();
  }
  std::string host = paths.hostName ? *paths.hostName : (g_get_host_name() ? g_get_host_name() : "");
  if (host == "localhost") host.clear();
  if (user.empty()) return host;
  if (host.empty()) return user;
  return user + " (" + host + ")";
}

}  // namespace

Task<DeviceFacts> DeviceDetector::detect(Sources sources, std::string settingsDeviceName, DeviceFilePaths paths) {
  DeviceFacts facts;
  facts.appVersion = VX_APP_VERSION;  // the project's version, given by the build

  std::string machineId;
  try {
    const OsDescription os = readOsDescription(paths);
    facts.platform = "linux";
    facts.osVersion = os.version;
    facts.deviceName = os.prettyName;
    machineId = readMachineIdFile(paths.machineId);
  } catch (const std::exception& e) {
    log(LogLevel::kWarning, std::string("device info failed: ") + e.what());
    facts.platform = "linux";
    machineId.clear();
  }

  // An empty identifier would give every such machine the same fingerprint,
  // so an empty answer from the input channel falls through to the store.
  if (machineId.empty()) machineId = co_await askSource(sources.inputChannel);
  if (machineId.empty()) machineId = co_await askSource(sources.store);

  if (const std::string who = userAndHost(paths); !who.empty()) facts.deviceName = who;
  if (!settingsDeviceName.empty()) facts.deviceName = settingsDeviceName;
  if (facts.deviceName.empty()) facts.deviceName = "Vexel";

  facts.fingerprint = CryptoService().hardwareFingerprint(facts.platform, machineId);

  try {
    facts.hardwareId = HardwareId::compute(facts.platform, machineId, paths.netRoot);
  } catch (const std::exception& e) {
    log(LogLevel::kWarning, "hardware id failed: " + typeName(e));
  }
  co_return facts;
}

}  // namespace vx
