// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/services/account/telemetry.h"

#include <utility>

#include "base/json_write.h"

// VX_APP_VERSION: the project's version, given by the build.

namespace vx {

Telemetry::Telemetry(std::shared_ptr<HttpTransport> http, std::string baseUrl)
    : http_(std::move(http)), baseUrl_(std::move(baseUrl)) {}

void Telemetry::count(const std::string& name) {
  if (!enabled_) return;
  counters_[name] = counters_.value(name, std::int64_t{0}) + 1;
}

std::map<std::string, std::int64_t> Telemetry::counters() const {
  std::map<std::string, std::int64_t> out;
  for (const auto& [name, value] : counters_.items()) out[name] = value.get<std::int64_t>();
  return out;
}

Task<void> Telemetry::flush() {
  if (!enabled_ || counters_.empty()) co_return;
  Json body = Json::object();
  body["app_version"] = VX_APP_VERSION;
  body["platform"] = "linux";
  body["counters"] = std::exchange(counters_, Json::object());

  HttpRequest request;
  request.method = "POST";
  request.url = baseUrl_ + "/telemetry";
  request.headers = {{"Content-Type", "application/json"}};
  request.body = dumpJson(body);
  // Only the transport is used past this point, so the frame holds its own
  // reference and the counters object may go meanwhile.
  std::shared_ptr<HttpTransport> http = http_;
  try {
    co_await http->send(std::move(request));
  } catch (...) {
    // The counts in this upload are lost by design; nothing to report.
  }
}

void Telemetry::dispose() { http_->dispose(); }

}  // namespace vx
