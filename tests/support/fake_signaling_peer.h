// SPDX-License-Identifier: GPL-3.0-or-later
// FakeSignalingPeer: a SignalingPeer that records what the hub sends and
// whether (and how) the hub closed it. Main thread only.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/json.h"
#include "server/signaling_peer.h"

namespace vx::test {

class FakeSignalingPeer : public server::SignalingPeer {
 public:
  explicit FakeSignalingPeer(std::string address = "198.51.100.7:40000") : address_(std::move(address)) {}

  void send(const std::string& text) override;
  void close(int code, const std::string& reason) override;
  std::string remoteAddress() const override { return address_; }

  const std::vector<std::string>& sent() const { return sent_; }
  // Sent frames parsed, oldest first; takeAll() empties the record.
  std::vector<Json> takeAll();
  // The last frame sent, parsed (null when none).
  Json last() const;
  std::optional<int> closeCode() const { return closeCode_; }

 private:
  std::string address_;
  std::vector<std::string> sent_;
  std::optional<int> closeCode_;
};

}  // namespace vx::test
