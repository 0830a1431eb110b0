// SPDX-License-Identifier: GPL-3.0-or-later
// Files-channel frames as a side receives them from its peer: the frame
// codec, then the service's handling of control messages and chunks. The
// service under test may not serve (so that no input makes it read or write
// this machine's files) and is waiting for a listing, so that answers find a
// taker. The frame cipher is the identity: the cipher has its own target.
#include <cstddef>
#include <cstdint>

#include "app/services/files/file_transfer_service.h"
#include "base/virtual_scheduler.h"
#include "fuzz/fuzz_support.h"
#include "protocol/files/file_frame_codec.h"
#include "tests/support/fake_data_channel.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vx::ScopedVirtualScheduler sched;
  vx::fuzz::FuzzInput input(data, size);
  try {
    const std::string first = input.text(65536);
    (void)vx::FileFrameCodec::decode(vx::ByteView(reinterpret_cast<const std::uint8_t*>(first.data()), first.size()));
  } catch (const std::exception&) {
  }

  auto [local, remote] = vx::test::FakeDataChannel::pair("files");
  vx::FileTransferService::FrameCipher identity{[](vx::ByteView b) { return vx::Bytes(b.begin(), b.end()); },
                                                [](vx::ByteView b) { return vx::Bytes(b.begin(), b.end()); }};
  auto service = vx::FileTransferService::create(local, identity, false, [] {},
                                                 {"/nonexistent/vexel-fuzz", "/nonexistent/vexel-fuzz"});
  auto listing = service->listRemote("");
  auto other = service->listRemote("/tmp");
  for (int frames = 0; frames < 16 && !input.empty(); ++frames) {
    const std::string frame = input.text(65536);
    local->inject(vx::Bytes(frame.begin(), frame.end()));
    vx::fuzz::settle(*sched);
  }
  service->dispose();
  vx::fuzz::settle(*sched);
  return 0;
}
