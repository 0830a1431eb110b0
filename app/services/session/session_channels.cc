// SPDX-License-Identifier: GPL-3.0-or-later
// The session's three data channels: kept by label, the control channel's
// state and frames, and the file service on the files channel.
#include "app/services/crypto/received_frames.h"
#include "app/services/session/session_engine.h"
#include "base/log.h"

namespace vx {

void SessionEngine::keepChannel(const std::shared_ptr<webrtc::DataChannel>& channel) {
  if (!channel) return;
  std::string label = channel->label();
  if (label == "control") {
    controlChannel_ = channel;
  } else if (label == "files") {
    filesChannel_ = channel;
  } else if (label == "stats") {
    statsChannel_ = channel;
  }
}

void SessionEngine::wireChannels() {
  if (disposed_) return;
  std::weak_ptr<SessionEngine> weak = weak_from_this();
  if (controlChannel_ && controlChannel_ != wiredControl_) {
    wiredControl_ = controlChannel_;
    controlSubscriptions_.clear();
    controlSubscriptions_.push_back(controlChannel_->messages().listen([weak](const Bytes& frame) {
      if (auto s = weak.lock()) s->onControlFrame(frame);
    }));
    controlSubscriptions_.push_back(controlChannel_->stateChanges().listen([weak](webrtc::DataChannelState st) {
      if (auto s = weak.lock()) s->onControlState(st);
    }));
    // A channel the peer announced may already be open: nothing will tell
    // us again, so act on the state it has now.
    if (controlChannel_->state() == webrtc::DataChannelState::open) onControlState(webrtc::DataChannelState::open);
  }

  // The client reads the host's measurements for the round trip it cannot
  // time itself.
  if (statsChannel_ && statsChannel_ != wiredStats_ && state_.role == SessionRole::client) {
    wiredStats_ = statsChannel_;
    statsSubscription_ = statsChannel_->messages().listen([weak](const Bytes& frame) {
      if (auto s = weak.lock(); s && !s->disposed_) s->statsFeed_->takePeerFrame(frame);
    });
  }

  if (filesChannel_ && cipher_ && !files_) {
    FileTransferService::FrameCipher frames{
        [cipher = cipher_](ByteView plain) { return cipher->encrypt(plain); },
        [cipher = cipher_, received = std::make_shared<ReceivedFrames>()](ByteView frame) {
          return received->open(*cipher, frame);
        },
        [cipher = cipher_](Bytes& frame) { cipher->seal(frame); },
    };
    auto sink = [weak] {
      if (auto s = weak.lock(); s && !s->disposed_) s->events_.emit(SessionEvent::transferDone);
    };
    // Only the host serves its files: the client browses and asks, and never
    // answers the host's "ls", "get" or "put", whatever the rights say.
    const bool mayServe = state_.role == SessionRole::host && hasRight(SessionRight::files);
    files_ = fileDirectories_
                 ? FileTransferService::create(filesChannel_, std::move(frames), mayServe, sink, *fileDirectories_)
                 : FileTransferService::create(filesChannel_, std::move(frames), mayServe, sink);
    // No fixed pace: the files channel's own small send queue (the
    // service's buffered-amount limit) keeps file data from crowding the
    // association, and control messages hop ahead of file chunks on the
    // main loop (docs/performance.md).
    filesChanges_ = files_->observe([weak] {
      if (auto s = weak.lock()) s->notify();
    });
    notify();
  }
}

void SessionEngine::onControlState(webrtc::DataChannelState state) {
  if (disposed_) return;
  bool open = state == webrtc::DataChannelState::open;
  state_.controlOpen = open;
  log("vexel: " + roleName() + ": control channel " + webrtc::dataChannelStateName(state));
  if (open) onControlOpened();
  notify();
}

}  // namespace vx
