// SPDX-License-Identifier: GPL-3.0-or-later
// Signaling frames as the service receives them from a device: each input
// is a few frames sent on one registered connection, while a second device
// is online so that requests and relays find a host. "@HOST@" in a frame
// stands for the other device's ID and "@ME@" for the sender's own.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "base/virtual_scheduler.h"
#include "fuzz/fuzz_support.h"
#include "server/signaling_hub.h"
#include "server/sqlite_device_store.h"
#include "tests/support/fake_device_trust_source.h"
#include "tests/support/fake_signaling_peer.h"

namespace {

constexpr const char* kKey = "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=";

struct Device {
  std::shared_ptr<vx::test::FakeSignalingPeer> peer;
  vx::server::ConnId id = 0;
  std::string vxId;
};

struct Service {
  vx::ScopedVirtualScheduler sched;
  vx::server::SqliteDb db{":memory:"};
  vx::server::SqliteDeviceStore store{db};
  vx::test::FakeDeviceTrustSource trust;
  std::unique_ptr<vx::server::SignalingHub> hub;
  Device host;
  Device sender;

  Service() {
    vx::server::SignalingLimits limits;
    limits.messagesPerSecond = 1 << 28;
    limits.connectsPerMinute = 1 << 28;
    limits.requestsPerHostPerMinute = 1 << 28;
    limits.newDevicesPerAddressPerHour = 1 << 20;
    hub = std::make_unique<vx::server::SignalingHub>(store, limits, vx::Json::object());
    hub->setTrustSource(&trust);
    host = join();
    trust.link(host.vxId, "account-1");
  }

  Device join() {
    Device d;
    d.peer = std::make_shared<vx::test::FakeSignalingPeer>();
    d.id = hub->open(d.peer);
    hub->receiveText(d.id, std::string("{\"t\":\"register\",\"pubkey\":\"") + kKey + "\",\"trusted\":true}");
    // A refused socket gets no answer at all.
    const vx::Json answer = d.peer->last();
    if (answer.is_object()) d.vxId = answer.value("vx_id", "");
    return d;
  }

  // The sender again when the hub closed it.
  Device& liveSender() {
    if (sender.id == 0 || sender.peer->closeCode() || !hub->connectionOf(sender.vxId)) {
      // What the network core does when a socket ends: the hub forgets it
      // (and its address gets its place back).
      if (sender.id != 0) hub->closed(sender.id, sender.peer->closeCode().value_or(1000), "");
      sender = join();
      trust.link(sender.vxId, "account-1");
    }
    return sender;
  }
};

std::string substitute(std::string frame, const std::string& from, const std::string& to) {
  for (std::size_t at = frame.find(from); at != std::string::npos; at = frame.find(from, at + to.size()))
    frame.replace(at, from.size(), to);
  return frame;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Service* service = new Service();  // one service for the whole run, like the real one
  vx::fuzz::FuzzInput input(data, size);
  for (int frames = 0; frames < 8 && !input.empty(); ++frames) {
    Device& sender = service->liveSender();
    std::string frame = input.text(65536);
    frame = substitute(std::move(frame), "@HOST@", service->host.vxId);
    frame = substitute(std::move(frame), "@ME@", sender.vxId);
    if (frame.size() % 17 == 16) {
      service->hub->receiveBinary(sender.id);
    } else {
      service->hub->receiveText(sender.id, frame);
    }
    sender.peer->takeAll();
    service->host.peer->takeAll();
  }
  vx::fuzz::settle(*service->sched);
  return 0;
}
