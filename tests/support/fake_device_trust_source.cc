#include "tests/support/fake_device_trust_source.h"

namespace vx::test {

server::DeviceTrust FakeDeviceTrustSource::trustOf(const std::string& vxId) {
  ++lookups_;
  auto it = trust_.find(vxId);
  return it == trust_.end() ? server::DeviceTrust{} : it->second;
}

}  // namespace vx::test
