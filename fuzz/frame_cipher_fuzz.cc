// SPDX-License-Identifier: GPL-3.0-or-later
// The frame cipher and one channel's replay check: arbitrary bytes offered
// as frames must be refused cleanly, and every plaintext must come back
// unchanged from a frame of the peer, in order, exactly once.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "app/services/crypto/received_frames.h"
#include "fuzz/fuzz_support.h"

namespace {

vx::Key32 sessionKey() {
  vx::Key32 k{};
  for (std::size_t i = 0; i < k.size(); ++i) k[i] = static_cast<std::uint8_t>(255 - i);
  return k;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vx::SessionCipher host(sessionKey(), vx::SessionCipher::kHostDirection);
  vx::SessionCipher client(sessionKey(), vx::SessionCipher::kClientDirection);
  vx::ReceivedFrames fromClient;
  vx::fuzz::FuzzInput input(data, size);
  while (!input.empty()) {
    const std::uint8_t what = input.byte();
    const std::string bytes = input.text(70000);
    const vx::ByteView view(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    if (what & 1) {
      // Garbage, or something near a frame: refused without harm.
      try {
        (void)fromClient.open(host, view);
      } catch (const std::exception&) {
      }
      try {
        (void)fromClient.openText(host, view);
      } catch (const std::exception&) {
      }
    } else {
      const vx::Bytes frame = client.encrypt(view);
      const vx::Bytes plain = fromClient.open(host, frame);
      if (plain != vx::Bytes(bytes.begin(), bytes.end())) std::abort();
      bool replayRefused = false;
      try {
        (void)fromClient.open(host, frame);
      } catch (const vx::FrameReplayError&) {
        replayRefused = true;
      }
      if (!replayRefused) std::abort();
    }
  }
  return 0;
}
