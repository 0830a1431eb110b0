#include "app/models/server_address.h"

#include <glib.h>

namespace vx {

ServerAddress chooseServer(std::initializer_list<ServerAddress> sources) {
  ServerAddress chosen;
  bool found = false;
  for (const ServerAddress& source : sources) {
    if (!source.names()) continue;
    if (!found) {
      chosen = source;
      found = true;
      continue;
    }
    if (chosen.signalingUrl.empty()) chosen.signalingUrl = source.signalingUrl;
    if (chosen.apiUrl.empty()) chosen.apiUrl = source.apiUrl;
  }
  return chosen;
}

ServerAddress parseSystemServerFile(const std::string& text) {
  ServerAddress address;
  GKeyFile* file = g_key_file_new();
  if (g_key_file_load_from_data(file, text.data(), text.size(), G_KEY_FILE_NONE, nullptr)) {
    auto value = [file](const char* key) {
      gchar* v = g_key_file_get_string(file, "server", key, nullptr);
      std::string out = v ? g_strstrip(v) : "";
      g_free(v);
      return out;
    };
    address.signalingUrl = value("signaling_url");
    address.apiUrl = value("api_url");
    address.certificateSha256 = value("certificate_sha256");
  }
  g_key_file_free(file);
  return address;
}

}  // namespace vx
