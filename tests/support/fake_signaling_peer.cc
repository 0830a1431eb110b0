// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/fake_signaling_peer.h"

namespace vx::test {

// Keeps frames as text until the first close, after which sends are dropped and further closes
// leave the first code in place. Parsing waits until the test reads them.
void FakeSignalingPeer::send(const std::string& text) {
  if (!closeCode_) sent_.push_back(text);
}

void FakeSignalingPeer::close(int code, const std::string&) {
  if (!closeCode_) closeCode_ = code;
}

std::vector<Json> FakeSignalingPeer::takeAll() {
  std::vector<Json> out;
  for (const auto& s : sent_) out.push_back(Json::parse(s));
  sent_.clear();
  return out;
}

Json FakeSignalingPeer::last() const { return sent_.empty() ? Json() : Json::parse(sent_.back()); }

}  // namespace vx::test
