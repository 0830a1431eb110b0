// SPDX-License-Identifier: GPL-3.0-or-later
// A self-signed certificate for 127.0.0.1 and optionally one more address
// (P-256, valid for an hour either side of now), as PEM texts, for tests of
// servers that speak TLS.
#pragma once

#include <string>

namespace vx::test {

struct TestCertificate {
  std::string certPem;
  std::string keyPem;
};

// ip: the address the certificate names besides 127.0.0.1, if any.
TestCertificate makeCertificate(const std::string& ip = {});

}  // namespace vx::test
