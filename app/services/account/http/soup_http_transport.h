// SPDX-License-Identifier: GPL-3.0-or-later
// SoupHttpTransport: HttpTransport on one libsoup 3 session, reused for every
// request (connections are kept alive between them). Certificates are checked
// by the session's TLS backend; plain http is refused unless the host is this
// machine. Every request runs under the transport's GCancellable, which
// dispose() cancels. Main thread only: libsoup calls back on the main context.
#pragma once

#include <libsoup/soup.h>

#include "app/services/account/http/http_transport.h"
#include "base/certificate_pin.h"
#include "base/gobject_ptr.h"
#include "base/lifetime.h"

namespace vx {

class SoupHttpTransport : public HttpTransport {
 public:
  // `pin`, when given, is the certificate pin of the device's server.
  explicit SoupHttpTransport(std::shared_ptr<CertificatePin> pin = {});
  ~SoupHttpTransport() override;
  SoupHttpTransport(const SoupHttpTransport&) = delete;
  SoupHttpTransport& operator=(const SoupHttpTransport&) = delete;

  Task<HttpResponse> send(HttpRequest request) override;
  void dispose() override;

 private:
  GObjectPtr<SoupSession> session_;
  GObjectPtr<GCancellable> cancellable_;
  std::shared_ptr<CertificatePin> pin_;
  Lifetime lifetime_;
  bool disposed_ = false;
};

}  // namespace vx
