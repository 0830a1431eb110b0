/*
 * Wraps GLib's Base64 functions, copying each result into an owned C++ value and freeing GLib's
 * buffer.
 */
#include "app/services/session/base64.h"

#include <glib.h>

namespace vx::base64 {

std::string encode(ByteView bytes) {
  if (bytes.empty()) return {};
  gchar* text = g_base64_encode(bytes.data(), bytes.size());
  std::string out(text);
  g_free(text);
  return out;
}

Bytes decode(std::string_view text) {
  if (text.empty()) return {};
  // GLib expects a terminating NUL, which a string_view does not guarantee.
  std::string copy(text);
  gsize len = 0;
  guchar* raw = g_base64_decode(copy.c_str(), &len);
  Bytes out(raw, raw + len);
  g_free(raw);
  return out;
}

}  // namespace vx::base64
