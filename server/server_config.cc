// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/server_config.h"

namespace vx::server {

// Builds the JSON that tells devices their ICE servers: one object per entry, listed in order
// under "iceServers", with username and credential present together or not at all.
Json IceServerEntry::toJson() const {
  Json j = Json::object();
  j["urls"] = url;
  if (!username.empty() || !credential.empty()) {
    j["username"] = username;
    j["credential"] = credential;
  }
  return j;
}

Json ServerConfig::iceJson() const {
  Json list = Json::array();
  for (const auto& s : iceServers) list.push_back(s.toJson());
  Json ice = Json::object();
  ice["iceServers"] = std::move(list);
  return ice;
}

}  // namespace vx::server
