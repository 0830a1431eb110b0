// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/real_session_pair.h"

#include <glib.h>

#include <cstdlib>
#include <iostream>
#include <optional>

#include "base/base64.h"
#include "tests/support/loop.h"

namespace vx::test {

using namespace std::chrono_literals;

namespace {

// Joins two complete devices through a real server process and lets a test look inside both.
// start() has to succeed before connect(): it brings up the server, the devices and their engines,
// then listens to the host's signaling messages. connect() sends the client's request, which
// arrives at that listener and is either refused or handed to accept(), where the password proof
// decides. The engines progress while the loop runs, so each wait here is a loop run with a time
// limit.
rt::Value screenEntry(std::int64_t index, const std::string& name, std::int64_t x, std::int64_t w, bool primary) {
  return rt::Map{{"index", index},     {"name", name}, {"width", w},          {"height", std::int64_t{1080}},
                 {"primary", primary}, {"x", x},       {"y", std::int64_t{0}}};
}

}  // namespace

RealSessionPair::RealSessionPair() = default;

RealSessionPair::~RealSessionPair() {
  // The listener uses host->engine, and destroying a device runs the loop for a moment. Dropping
  // the subscription first keeps a late request from reaching a host that is being torn down.
  incomingSub_ = Subscription();
  client.reset();
  host.reset();
}

::testing::AssertionResult RealSessionPair::start() { return start(Options()); }

::testing::AssertionResult RealSessionPair::start(Options options) {
  options_ = std::move(options);
  if (!getenv("DISPLAY")) return ::testing::AssertionFailure() << "these tests need an X server (DISPLAY)";
  if (!server.start({"--db=" + dir.file("vexel.db")}))
    return ::testing::AssertionFailure() << "vexel-server did not start";
  try {
    host = std::make_unique<RealSessionDevice>(server.signalingUrl(), SessionRole::host, "north office");
    client = std::make_unique<RealSessionDevice>(server.signalingUrl(), SessionRole::client, "front desk");
  } catch (const std::exception& e) {
    return ::testing::AssertionFailure() << "registration failed: " << e.what();
  }
  downloadsDir = dir.file("downloads");
  hostDownloadsDir = dir.file("host-downloads");
  g_mkdir_with_parents(downloadsDir.c_str(), 0700);
  g_mkdir_with_parents(hostDownloadsDir.c_str(), 0700);
  host->makeEngine({hostDownloadsDir, options_.hostInput, options_.hostClipboard, options_.deviceTokenForLink});
  client->makeEngine({downloadsDir, nullptr, options_.clientClipboard, nullptr});
  // Answers the scripted channel only; when options_.hostInput is set, the engine asks that
  // channel instead and this entry goes unused.
  host->native->answers["listScreens"] = rt::MethodResult::success(rt::List{screenEntry(0, "screen", 0, 1920, true)});
  // Subscribed only after makeEngine, because the handler uses host->engine without a null check.
  incomingSub_ = host->signaling->messages().listen([this](const SignalingMessage& m) {
    if (const auto* incoming = m.as<IncomingMessage>()) {
      if (refuseRequests) {
        host->engine->refuse(*incoming, "declined");
      } else {
        // The handler is no coroutine and cannot wait, so accept() runs on as a task of its own
        // with its own copy of the request.
        spawn(accept(*incoming), "accept: ");
      }
    }
  });
  return ::testing::AssertionSuccess();
}

// The request is taken by value, as the listener's reference need not last beyond the first
// suspension. Only a proof made with the session password leads to a start; every other result is
// kept in proof and refused.
Task<void> RealSessionPair::accept(IncomingMessage incoming) {
  auto engine = host->engine;
  // Arguments built before each co_await (GCC 12 and braced temporaries).
  std::string password = kPassword;
  std::optional<std::string> noPermanentHash;
  Task<ProofResult> checking = engine->verifyIncoming(incoming, noPermanentHash, password);
  proof = co_await checking;
  if (proof != ProofResult::session) {
    engine->refuse(incoming, "wrong_password");
    co_return;
  }
  // Set before the host starts, so clientCipherCopy() can already derive the key while the
  // connection is being built.
  accepted = incoming;
  std::vector<SessionRight> rights = options_.granted;
  Task<void> starting = engine->startAsHost(incoming, rights);
  co_await starting;
}

::testing::AssertionResult RealSessionPair::connect() {
  auto engine = client->engine;
  const auto started = std::chrono::steady_clock::now();
  spawn(engine->startAsClient("session", host->id, kPassword, options_.requested), "client: ");
  // A final phase ends the wait too, so a refusal is reported at once and not after the full 60 s.
  if (!runLoopUntil([&] { return engine->phase() == SessionPhase::connected || isFinal(engine->phase()); }, 60s))
    return ::testing::AssertionFailure() << "client phase " << toName(engine->phase());
  if (engine->phase() != SessionPhase::connected)
    return ::testing::AssertionFailure() << "client " << engine->errorCode().value_or("") << " / host "
                                         << toName(host->engine->phase());
  // Taken before the wait for the host, so the time covers the client's side alone.
  connectMillis =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count();
  if (!runLoopUntil([&] { return host->engine->phase() == SessionPhase::connected; }, 30s))
    return ::testing::AssertionFailure() << "host phase " << toName(host->engine->phase());
  return ::testing::AssertionSuccess();
}

void RealSessionPair::printLog() const {
  for (const auto& line : logs.lines()) std::cout << "log: " << line << std::endl;
}

bool RealSessionPair::framesOfSize(int w, int h, std::chrono::milliseconds limit) {
  return runLoopUntil(
      [&] {
        auto& r = client->engine->screenRenderer();
        if (!r) return false;
        auto f = r->currentFrame();
        // The buffer must hold exactly stride times height bytes, so a partly filled frame does
        // not count. With a stride of 7680, a frame 1080 lines high needs 8294400 bytes.
        return f && f->width == w && f->height == h && f->pixels &&
               f->pixels->size() == static_cast<std::size_t>(f->stride) * f->height;
      },
      limit);
}

std::shared_ptr<webrtc::RtpSender> RealSessionPair::hostVideoSender() const {
  auto pc = host->pc();
  if (!pc) return nullptr;
  // A sender may have no track, so the track is tested before its kind is read.
  for (auto& s : pc->senders())
    if (s->track() && s->track()->kind() == webrtc::TrackKind::video) return s;
  return nullptr;
}

std::shared_ptr<TappedDataChannel> RealSessionPair::hostChannel(const std::string& label) const {
  auto pc = host ? host->pc() : nullptr;
  return pc ? pc->channel(label) : nullptr;
}

std::shared_ptr<TappedDataChannel> RealSessionPair::clientChannel(const std::string& label) const {
  auto pc = client ? client->pc() : nullptr;
  return pc ? pc->channel(label) : nullptr;
}

}  // namespace vx::test

namespace vx::test {

// Derives the cipher from the client's keys, both ids, the host's public key and the nonce of the
// request accepted last. A copy therefore belongs to that request, and a new one is needed after
// another accept.
std::unique_ptr<SessionCipher> RealSessionPair::clientCipherCopy() const {
  if (!accepted || !host || !client) return nullptr;
  const Bytes nonce = base64::decode(accepted->auth.nonce);
  const Bytes hostKey(host->keys.publicKey.begin(), host->keys.publicKey.end());
  auto cipher = client->crypto->deriveSessionCipher(true, client->keys, client->id, host->id, hostKey, nonce);
  // Never reuse the real client's nonces, even in a test.
  for (int i = 0; i < 100000; ++i) cipher->encrypt(ByteView());
  return cipher;
}

}  // namespace vx::test
