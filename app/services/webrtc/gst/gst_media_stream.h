// SPDX-License-Identifier: GPL-3.0-or-later
// A group of tracks (local capture or remote media), as the session keeps
// it. Main thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/services/webrtc/webrtc_stack.h"

namespace vx::webrtc::gst {

class GstMediaStream : public MediaStream {
 public:
  explicit GstMediaStream(std::vector<std::shared_ptr<MediaTrack>> tracks);

  std::string id() const override { return id_; }
  std::vector<std::shared_ptr<MediaTrack>> tracks() const override { return tracks_; }
  void dispose() override;

 private:
  std::string id_;
  std::vector<std::shared_ptr<MediaTrack>> tracks_;
};

}  // namespace vx::webrtc::gst
