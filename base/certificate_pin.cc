// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/certificate_pin.h"

#include <cctype>

namespace vx {
namespace {

// Decides whether a certificate that failed verification is accepted after all, by its SHA-256
// fingerprint. attach() connects onAcceptCertificate to a message; the handler accepts a match
// with the pin, and otherwise stores the reason on the message under this key, where refusalText()
// finds it. The pin and the fingerprint seen both pass through normalize(), so case and separators
// do not affect the comparison.
constexpr const char* kRefusalKey = "vx-certificate-refusal";

// Owned by the signal connection, which calls destroy when it ends. The weak pointer keeps a
// message from prolonging the pin's life; an expired pin counts as no pin.
struct Watch {
  std::weak_ptr<CertificatePin> pin;
  static void destroy(gpointer data, GClosure*) { delete static_cast<Watch*>(data); }
};

std::string hexOf(const guint8* data, gsize size, bool colons) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (gsize i = 0; i < size; ++i) {
    if (colons && i > 0) out += ':';
    out += kDigits[data[i] >> 4];
    out += kDigits[data[i] & 0xF];
  }
  return out;
}

void remember(GObject* message, std::string text) {
  g_object_set_data_full(message, kRefusalKey, g_strdup(text.c_str()), &g_free);
}

gboolean onAcceptCertificate(GObject* message, GTlsCertificate* certificate, GTlsCertificateFlags, gpointer data) {
  const std::string seen = CertificatePin::fingerprintOf(certificate);
  auto pin = static_cast<Watch*>(data)->pin.lock();
  if (pin && !pin->fingerprint().empty()) {
    // A certificate without DER data has an empty fingerprint, which normalize() turns into
    // nullopt; that never equals the pin, so it is refused.
    if (CertificatePin::normalize(seen) == pin->fingerprint()) return TRUE;
    remember(message, "the server's certificate (SHA-256 " + seen + ") does not match the pinned fingerprint");
    return FALSE;
  }
  remember(message, "the server's certificate is not trusted (SHA-256 " + seen +
                        "); pin this fingerprint to use a private server");
  return FALSE;
}

}  // namespace

std::optional<std::string> CertificatePin::normalize(std::string_view text) {
  std::string hex;
  for (char c : text) {
    if (c == ':' || c == ' ' || c == '\t') continue;
    if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
    hex += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  // SHA-256 gives 32 bytes, two digits each.
  if (hex.size() != 64) return std::nullopt;
  return hex;
}

std::string CertificatePin::fingerprintOf(GTlsCertificate* certificate) {
  GByteArray* der = nullptr;
  // g_object_get hands over a reference to the array, released below once the digest is taken.
  g_object_get(certificate, "certificate", &der, nullptr);
  if (!der) return "";
  guint8 digest[32];
  gsize size = sizeof digest;
  GChecksum* sum = g_checksum_new(G_CHECKSUM_SHA256);
  g_checksum_update(sum, der->data, der->len);
  g_checksum_get_digest(sum, digest, &size);
  g_checksum_free(sum);
  g_byte_array_unref(der);
  return hexOf(digest, size, true);
}

void CertificatePin::set(std::string_view fingerprint) { pin_ = normalize(fingerprint).value_or(""); }

void CertificatePin::attach(const std::shared_ptr<CertificatePin>& pin, GObject* message) {
  g_signal_connect_data(message, "accept-certificate", G_CALLBACK(&onAcceptCertificate), new Watch{pin},
                        &Watch::destroy, GConnectFlags(0));
}

std::optional<std::string> CertificatePin::refusalText(GObject* message) {
  const auto* text = static_cast<const char*>(g_object_get_data(message, kRefusalKey));
  if (!text) return std::nullopt;
  return std::string(text);
}

}  // namespace vx
