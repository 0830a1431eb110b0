// SPDX-License-Identifier: GPL-3.0-or-later
// Control-channel frames as either side receives them from its peer: most
// encrypted with the peer's cipher (so that they reach the message handling),
// some passed on raw (so that the frame checks see garbage too). The first
// bytes choose the side and the rights in force.
#include <cstddef>
#include <cstdint>

#include "app/services/session/control/session_control.h"
#include "base/virtual_scheduler.h"
#include "fuzz/fuzz_support.h"
#include "tests/support/fake_session_control_context.h"

namespace {

vx::Key32 sessionKey() {
  vx::Key32 k{};
  for (std::size_t i = 0; i < k.size(); ++i) k[i] = static_cast<std::uint8_t>(i * 13 + 1);
  return k;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vx::ScopedVirtualScheduler sched;
  vx::fuzz::FuzzInput input(data, size);
  const std::uint8_t setup = input.byte();
  const bool host = (setup & 1) != 0;
  vx::test::FakeSessionControlContext context(host ? vx::SessionRole::host : vx::SessionRole::client);
  const vx::SessionRight all[] = {vx::SessionRight::control, vx::SessionRight::files, vx::SessionRight::clipboard,
                                  vx::SessionRight::audio, vx::SessionRight::record};
  for (int i = 0; i < 5; ++i)
    if (setup & (2 << i)) context.session.rights.push_back(all[i]);
  context.session.remotePeer = vx::RemotePeer{"111111118", "", "", "", ""};
  vx::SessionCipher own(sessionKey(), host ? vx::SessionCipher::kHostDirection : vx::SessionCipher::kClientDirection);
  vx::SessionCipher peer(sessionKey(), host ? vx::SessionCipher::kClientDirection : vx::SessionCipher::kHostDirection);
  context.cipher = &own;
  auto control = vx::SessionControl::create(context);
  for (int frames = 0; frames < 16 && !input.empty(); ++frames) {
    const bool raw = (input.byte() & 7) == 0;
    const std::string body = input.text(65536);
    vx::Bytes frame = raw ? vx::Bytes(body.begin(), body.end()) : peer.encryptText(body);
    auto handled = control->onFrame(std::move(frame));
    vx::fuzz::settle(*sched);
  }
  // Time passes: pending waits (a link request, held injections) run out.
  vx::fuzz::settle(*sched, std::chrono::seconds(11));
  control->dispose();
  vx::fuzz::settle(*sched);
  return 0;
}
