#include "app/models/device_key_pair.h"

#include <glib.h>

namespace vx {

std::string DeviceKeyPair::publicKeyBase64() const {
  gchar* text = g_base64_encode(publicKey.data(), publicKey.size());
  std::string out(text);
  g_free(text);
  return out;
}

}  // namespace vx
