// SPDX-License-Identifier: GPL-3.0-or-later
// CertificatePin: the SHA-256 fingerprint of one server certificate that the
// user or the administrator chose to trust besides the system's authorities,
// for a self-hosted server with a self-signed or private-CA certificate.
// The pin only adds trust: a certificate that verifies normally is still
// accepted, one that fails verification is accepted exactly when its
// fingerprint equals the pin (never blindly). The HTTP and WebSocket
// transports share one pin, so a change reaches both. Main thread only.
#pragma once

#include <gio/gio.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace vx {

class CertificatePin {
 public:
  // Lower-case hexadecimal without separators (64 digits) from a fingerprint
  // written in upper or lower case, with or without colons or spaces; none
  // when it is not a SHA-256 fingerprint.
  static std::optional<std::string> normalize(std::string_view text);
  // The certificate's fingerprint over its DER form, as "AB:CD:...".
  static std::string fingerprintOf(GTlsCertificate* certificate);

  // `fingerprint` normalised; empty (or not a fingerprint) removes the pin.
  void set(std::string_view fingerprint);
  // Lower-case hexadecimal, empty when nothing is pinned.
  const std::string& fingerprint() const { return pin_; }

  // Makes `message` (a SoupMessage) consult `pin` when its certificate
  // fails verification. The message remembers why a certificate was
  // refused, for refusalText().
  static void attach(const std::shared_ptr<CertificatePin>& pin, GObject* message);
  // The reason the certificate of `message` was refused, when it was.
  static std::optional<std::string> refusalText(GObject* message);

 private:
  std::string pin_;
};

}  // namespace vx
