// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/services/webrtc/gst/gst_video_renderer.h"

#include "app/services/webrtc/gst/gst_remote_track.h"

namespace vx::webrtc::gst {

void GstVideoRenderer::setStream(std::shared_ptr<MediaStream> stream) {
  if (disposed_) return;
  // Cancelled before the slot is released, because onFrame reads slot_ without a null check.
  subscription_.cancel();
  slot_.reset();
  stream_ = std::move(stream);
  if (stream_) {
    for (auto& t : stream_->tracks()) {
      auto remote = std::dynamic_pointer_cast<GstRemoteTrack>(t);
      if (!remote || remote->kind() != TrackKind::video || !remote->frames()) continue;
      slot_ = remote->frames();
      subscription_ = slot_->frames().listen([this](const Unit&) { onFrame(); });
      break;
    }
  }
  const bool sized = width_ != 0 || height_ != 0;
  width_ = 0;
  height_ = 0;
  if (slot_ && slot_->current()) {
    width_ = slot_->current()->width;
    height_ = slot_->current()->height;
  }
  // A size that falls back to 0 is announced too, so listeners learn that the old picture is gone.
  if (sized || width_ != 0) notifyListeners();
}

std::optional<VideoFrame> GstVideoRenderer::currentFrame() const {
  if (!slot_) return std::nullopt;
  return slot_->current();
}

void GstVideoRenderer::onFrame() {
  const auto& frame = slot_->current();
  if (!frame) return;
  ++rendered_;
  width_ = frame->width;
  height_ = frame->height;
  notifyListeners();
}

void GstVideoRenderer::dispose() {
  disposed_ = true;
  subscription_.cancel();
  slot_.reset();
  stream_.reset();
}

}  // namespace vx::webrtc::gst
