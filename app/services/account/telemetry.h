// SPDX-License-Identifier: GPL-3.0-or-later
// Telemetry: anonymous usage counters ("session_requested", "session_failed",
// ...) kept in memory and sent to the account service's "/telemetry" by the
// controller's half-hourly flush. The upload carries the app version, the
// platform and the counts, nothing that identifies the device, the account
// or the user. Counts are lost when the app stops or an upload fails.
// Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "app/services/account/http/http_transport.h"
#include "base/json.h"
#include "base/task.h"

namespace vx {

class Telemetry {
 public:
  Telemetry(std::shared_ptr<HttpTransport> http, std::string baseUrl);

  // Off stops counting and sending at once; counts made before stay until a
  // flush while on.
  bool enabled() const { return enabled_; }
  void setEnabled(bool on) { enabled_ = on; }
  // Uploads go to `baseUrl` from now on (the device's server changed).
  void setBaseUrl(std::string baseUrl) { baseUrl_ = std::move(baseUrl); }

  // Adds 1 to the counter `name` when enabled.
  void count(const std::string& name);
  // Sends the counts and starts again from none; does nothing when disabled
  // or when nothing was counted. Never raises: a failed upload is dropped
  // with its counts.
  Task<void> flush();

  // The counts since the last flush.
  std::map<std::string, std::int64_t> counters() const;

  void dispose();

 private:
  std::shared_ptr<HttpTransport> http_;
  std::string baseUrl_;
  bool enabled_ = true;
  // An object of name -> count, in the order the events first happened.
  Json counters_ = Json::object();
};

}  // namespace vx
