#include "server/signaling_wire.h"

#include <cstdio>
#include <ctime>

#include "base/json_write.h"

namespace vx::server {

namespace {
Json frame(const char* type) {
  Json j = Json::object();
  j["t"] = type;
  return j;
}
}  // namespace

std::string SignalingWire::dump(const Json& frame) { return dumpJson(frame); }

std::string SignalingWire::registered(const std::string& vxId, const std::string& deviceToken, const Json& ice,
                                      bool linked, bool trusted, const std::string& trustedReason) {
  Json j = frame("registered");
  j["vx_id"] = vxId;
  j["device_token"] = deviceToken;
  j["ice"] = ice;
  j["linked"] = linked;
  j["trusted"] = trusted;
  j["trusted_reason"] = trustedReason;
  return dump(j);
}

std::string SignalingWire::pong(std::int64_t ts) {
  Json j = frame("pong");
  j["ts"] = ts;
  return dump(j);
}

std::string SignalingWire::presence(const std::vector<PresenceEntry>& items) {
  Json list = Json::array();
  for (const auto& e : items) {
    Json item = Json::object();
    item["vx_id"] = e.vxId;
    item["online"] = e.online;
    item["last_seen"] = e.lastSeenMillis ? Json(isoTime(*e.lastSeenMillis)) : Json(nullptr);
    list.push_back(std::move(item));
  }
  Json j = frame("presence");
  j["items"] = std::move(list);
  return dump(j);
}

std::string SignalingWire::incoming(const std::string& req, const Json& from, const Json& rights,
                                    const Json& auth, int expiresIn, bool vouched) {
  Json j = frame("incoming");
  j["req"] = req;
  j["from"] = from;
  j["rights"] = rights;
  j["auth"] = auth;
  j["expires_in"] = expiresIn;
  if (vouched) j["vouched"] = true;
  return dump(j);
}

std::string SignalingWire::linkCode(const std::string& req, const std::optional<std::string>& code,
                                    std::int64_t expiresIn) {
  Json j = frame("link_code");
  j["req"] = req;
  j["code"] = code ? Json(*code) : Json(nullptr);
  j["expires_in"] = expiresIn;
  return dump(j);
}

std::string SignalingWire::error(const std::optional<std::string>& req, const std::string& code,
                                 const std::string& message, std::int64_t retryAfter) {
  Json j = frame("error");
  j["req"] = req ? Json(*req) : Json(nullptr);
  j["code"] = code;
  j["message"] = message;
  if (retryAfter > 0) j["retry_after"] = retryAfter;
  return dump(j);
}

std::string SignalingWire::isoTime(std::int64_t unixMillis) {
  std::time_t secs = static_cast<std::time_t>(unixMillis / 1000);
  int millis = static_cast<int>(unixMillis % 1000);
  if (millis < 0) {
    millis += 1000;
    secs -= 1;
  }
  std::tm tm{};
  gmtime_r(&secs, &tm);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1,
                tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, millis);
  return buf;
}

}  // namespace vx::server
