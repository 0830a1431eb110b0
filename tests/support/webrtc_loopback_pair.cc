// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/webrtc_loopback_pair.h"

#include <stdexcept>

#include "base/stream.h"
#include "tests/support/loop.h"

namespace vx::test {

using namespace vx::webrtc;

// Sets up both peers of a call in one process and carries their signaling by direct calls.
// negotiate() creates the peers, subscribes to their events, then awaits each offer and answer
// step in turn. The ready flags in Relay switch the candidate listeners from queueing to
// deliver(), which adds each candidate in a spawned task and counts the outcome. waitConnected()
// dereferences both peers, so it needs a negotiate() that got through first.
struct WebRtcLoopbackPair::Relay {
  std::vector<Subscription> subs;
  std::vector<IceCandidate> toHost, toClient;
  bool hostReady = false, clientReady = false;
};

WebRtcLoopbackPair::WebRtcLoopbackPair(WebRtcStack& stack) : relay_(std::make_unique<Relay>()), stack_(stack) {}

WebRtcLoopbackPair::~WebRtcLoopbackPair() {
  // The listeners use this object's members, so they go before close() is awaited and further
  // events can arrive.
  relay_->subs.clear();
  if (renderer) renderer->dispose();
  // A peer is null when negotiate() never ran or threw before creating it.
  for (auto* pc : {&client, &host})
    if (*pc) {
      auto t = (*pc)->close();
      await(t);
    }
}

void WebRtcLoopbackPair::deliver(const std::shared_ptr<PeerConnection>& pc, const IceCandidate& c) {
  if (!relayCandidates) return;
  // The lambda captures nothing and the coroutine takes the peer and candidate by value, because
  // both must outlive deliver() while addCandidate() is suspended. The counters are passed by
  // pointer, so the pair has to outlive the task.
  auto add = [](std::shared_ptr<PeerConnection> pc, IceCandidate c, int* added, int* failed) -> Task<void> {
    try {
      co_await pc->addCandidate(std::move(c));
      ++*added;
    } catch (const std::exception&) {
      ++*failed;
    }
  };
  spawn(add(pc, rewriteCandidate ? rewriteCandidate(c) : c, &candidatesAdded, &candidatesFailed));
}

void WebRtcLoopbackPair::negotiate(const DisplayMediaOptions& captureOptions) {
  const PeerConnectionConfig config;
  client = await(stack_.createPeerConnection(config));
  host = await(stack_.createPeerConnection(config));
  renderer = stack_.createVideoRenderer();

  Relay& r = *relay_;
  r.subs.push_back(client->iceCandidates().listen([this](const IceCandidate& c) {
    if (relay_->hostReady)
      deliver(host, c);
    else
      relay_->toHost.push_back(c);
  }));
  r.subs.push_back(host->iceCandidates().listen([this](const IceCandidate& c) {
    if (relay_->clientReady)
      deliver(client, c);
    else
      relay_->toClient.push_back(c);
  }));
  r.subs.push_back(
      host->dataChannels().listen([this](const std::shared_ptr<DataChannel>& ch) { hostChannels[ch->label()] = ch; }));
  r.subs.push_back(client->tracksAdded().listen([this](const TrackEvent& e) {
    clientTracks.push_back(e);
    if (e.track->kind() == TrackKind::video && !e.streams.empty()) renderer->setStream(e.streams.front());
  }));

  capture = await(stack_.getDisplayMedia(captureOptions));
  // The tracks are added before createAnswer(), so that the answer can describe them.
  for (auto& t : capture->tracks()) {
    auto sender = await(host->addTrack(t, capture));
    if (t->kind() == TrackKind::video) hostSender = sender;
  }

  clientChannels["control"] = await(client->createDataChannel("control", true));
  clientChannels["files"] = await(client->createDataChannel("files", true));
  clientChannels["stats"] = await(client->createDataChannel("stats", false));
  await(client->addRecvOnlyTransceiver(TrackKind::video));
  await(client->addRecvOnlyTransceiver(TrackKind::audio));

  offer = await(client->createOffer());
  await(client->setLocalDescription(offer));
  // Only the host's copy is rewritten; `offer` and the client's local description keep the
  // original text.
  SessionDescription sent = offer;
  if (rewriteOffer) sent.sdp = rewriteOffer(offer.sdp);
  await(host->setRemoteDescription(sent));
  // Set before the drain, so a candidate arriving meanwhile goes straight to deliver() and does
  // not grow the vector being iterated.
  r.hostReady = true;
  for (auto& c : r.toHost) deliver(host, c);
  r.toHost.clear();

  answer = await(host->createAnswer());
  await(host->setLocalDescription(answer));
  await(client->setRemoteDescription(answer));
  r.clientReady = true;
  for (auto& c : r.toClient) deliver(client, c);
  r.toClient.clear();
}

bool WebRtcLoopbackPair::waitConnected(std::chrono::milliseconds limit) {
  return runLoopUntil(
      [this] {
        return client->connectionState() == PeerConnectionState::connected &&
               host->connectionState() == PeerConnectionState::connected;
      },
      limit);
}

}  // namespace vx::test
