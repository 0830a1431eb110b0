// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/fake_peer_connection.h"

#include <stdexcept>

namespace vx::test {

// Stands in for a peer connection by recording calls and replaying what the test set. Each channel
// made here is a pair of ends: local_ keeps this side's and far_ the peer's, pushed together so
// that equal indexes match. createDataChannel() leaves both ends connecting until link() or the
// test moves them on, while announce() plays a peer that opened one. Channel closes, addTrack()
// and close() also write to the shared log_, which gives their order across objects.
Task<std::shared_ptr<webrtc::DataChannel>> FakePeerConnection::createDataChannel(const std::string& label,
                                                                                 bool ordered) {
  createdChannels.emplace_back(label, ordered);
  auto [near, far] = FakeDataChannel::pair(label);
  near->setState(webrtc::DataChannelState::connecting);
  far->setState(webrtc::DataChannelState::connecting);
  watchClose(near);
  local_.push_back(near);
  far_.push_back(far);
  co_return near;
}

// The lambda copies the log pointer and the label, so it uses neither this object nor the channel
// when the close arrives.
void FakePeerConnection::watchClose(const std::shared_ptr<FakeDataChannel>& channel) {
  // Closing a channel shows up in the call log, in order with the rest.
  channelWatch_.push_back(
      channel->stateChanges().listen([log = log_, label = channel->label()](webrtc::DataChannelState s) {
        if (s == webrtc::DataChannelState::closed) log->push_back("channel.close " + label);
      }));
}

std::shared_ptr<FakeDataChannel> FakePeerConnection::announce(const std::string& label,
                                                              webrtc::DataChannelState state) {
  auto [mine, theirs] = FakeDataChannel::pair(label);
  // Both ends get their state before the channel is watched and announced, so a dataChannels()
  // listener sees it in that state.
  mine->setState(state);
  theirs->setState(state);
  watchClose(mine);
  local_.push_back(mine);
  far_.push_back(theirs);
  // Emitted after both lists are filled, so a listener can already find the channel through
  // channel() or farEnd().
  dataChannels_.emit(mine);
  return theirs;
}

Task<void> FakePeerConnection::addRecvOnlyTransceiver(webrtc::TrackKind kind) {
  transceivers.push_back(kind);
  co_return;
}

Task<webrtc::SessionDescription> FakePeerConnection::createOffer() {
  // Counted before the gate, so a test can see that an offer was asked for while it is still held
  // back.
  ++offersCreated;
  if (offerGate) co_await *offerGate;
  // offerSdp is read after the wait, so a change made while the gate is closed ends up in the
  // offer.
  webrtc::SessionDescription offer{"offer", offerSdp};
  co_return offer;
}

Task<webrtc::SessionDescription> FakePeerConnection::createAnswer() {
  ++answersCreated;
  webrtc::SessionDescription answer{"answer", answerSdp};
  co_return answer;
}

Task<void> FakePeerConnection::setLocalDescription(webrtc::SessionDescription d) {
  localDescriptions.push_back(std::move(d));
  co_return;
}

Task<void> FakePeerConnection::setRemoteDescription(webrtc::SessionDescription d) {
  remoteDescriptions.push_back(std::move(d));
  co_return;
}

Task<void> FakePeerConnection::addCandidate(webrtc::IceCandidate c) {
  // A refused candidate is not recorded in candidatesAdded.
  if (remoteDescriptions.empty()) throw std::runtime_error("no remote description");
  candidatesAdded.push_back(std::move(c));
  co_return;
}

Task<void> FakePeerConnection::restartIce() {
  ++iceRestarts;
  co_return;
}

Task<std::shared_ptr<webrtc::RtpSender>> FakePeerConnection::addTrack(std::shared_ptr<webrtc::MediaTrack> track,
                                                                      std::shared_ptr<webrtc::MediaStream> stream) {
  // Without a stream, a track with id "t1" logs "pc.addTrack t1 none".
  log_->push_back("pc.addTrack " + track->id() + " " + (stream ? stream->id() : std::string("none")));
  auto sender = std::make_shared<FakeRtpSender>(track, encodingsPerSender, log_);
  addedSenders.push_back(sender);
  senders_.push_back(sender);
  co_return sender;
}

Task<void> FakePeerConnection::removeTrack(std::shared_ptr<webrtc::RtpSender> sender) {
  // Thrown before either list changes, so after a failed removal the sender is still in senders().
  if (removeTrackError) throw std::runtime_error(*removeTrackError);
  removedSenders.push_back(sender);
  std::erase(senders_, sender);
  co_return;
}

std::vector<std::shared_ptr<webrtc::RtpSender>> FakePeerConnection::senders() const { return senders_; }

Task<std::vector<webrtc::StatsReport>> FakePeerConnection::getStats() {
  ++statsRequests;
  if (statsError) throw std::runtime_error(*statsError);
  co_return stats;
}

Task<void> FakePeerConnection::close() {
  // Leaves state_ alone and emits nothing; a test that wants a state change calls setState().
  closed = true;
  log_->push_back("pc.close");
  co_return;
}

void FakePeerConnection::setState(webrtc::PeerConnectionState s) {
  // Stored before emitting, so a listener that asks connectionState() gets the new state.
  state_ = s;
  connectionStates_.emit(s);
}

std::shared_ptr<FakeDataChannel> FakePeerConnection::farEnd(const std::string& label) const {
  for (const auto& c : far_) {
    // With duplicate labels the oldest channel wins.
    if (c->label() == label) return c;
  }
  return nullptr;
}

std::shared_ptr<FakeDataChannel> FakePeerConnection::channel(const std::string& label) const {
  for (const auto& c : local_) {
    if (c->label() == label) return c;
  }
  return nullptr;
}

void FakePeerConnection::link(FakePeerConnection& creator, FakePeerConnection& answerer) {
  // The answerer takes the creator's far ends themselves, not copies, so both fakes share the same
  // pairs. All are announced before any opens.
  for (const auto& far : creator.far_) {
    answerer.watchClose(far);
    answerer.local_.push_back(far);
    answerer.dataChannels_.emit(far);
  }
  // Relies on creator.local_ and creator.far_ matching by index. A fake that was the answerer of
  // an earlier link() has extra local_ entries without a far_ partner.
  for (std::size_t i = 0; i < creator.far_.size(); ++i) {
    creator.local_[i]->setState(webrtc::DataChannelState::open);
    creator.far_[i]->setState(webrtc::DataChannelState::open);
  }
  creator.setState(webrtc::PeerConnectionState::connected);
  answerer.setState(webrtc::PeerConnectionState::connected);
}

}  // namespace vx::test
