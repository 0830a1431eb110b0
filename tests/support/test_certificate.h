// A self-signed certificate for 127.0.0.1 (P-256, valid for an hour either
// side of now), as PEM texts, for tests of servers that speak TLS.
#pragma once

#include <string>

namespace vx::test {

struct TestCertificate {
  std::string certPem;
  std::string keyPem;
};

TestCertificate makeCertificate();

}  // namespace vx::test
