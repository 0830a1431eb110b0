// SPDX-License-Identifier: GPL-3.0-or-later
// ScreenChangeGate: lets a screen capture's frames on to the encoder only
// while the screen changes, so that a still desktop costs neither pixel work
// nor bits. The X server's damage reports (and, where the cursor is drawn
// into the picture, the pointer's position) say when the screen changed;
// frames pass while it changes and for a short tail after, so that the
// encoder sharpens the still picture once; then one frame a second passes,
// so that a decoder that starts late or lost a frame gets a picture, and a
// frame passes at once when the encoder is asked for a key frame.
//
// Policy is the decision alone (pure, unit tested); the gate feeds it from
// an X connection of its own, which only the capture's streaming thread
// uses after open(). Without the damage extension every frame passes.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>

namespace vx::webrtc::gst {

class ScreenChangeGate {
 public:
  class Policy {
   public:
    static constexpr std::int64_t kTailMicros = 500'000;
    static constexpr std::int64_t kRefreshMicros = 1'000'000;
    // Whether the frame captured at nowMicros goes on; `changed`: the
    // screen changed since the previous frame; `keyFrame`: a key frame was
    // asked for.
    bool pass(std::int64_t nowMicros, bool changed, bool keyFrame);

   private:
    std::optional<std::int64_t> lastChange_;
    std::optional<std::int64_t> lastPassed_;
  };

  // watchPointer: the cursor is part of the picture, so its moves count as
  // changes. Main thread.
  static std::shared_ptr<ScreenChangeGate> open(bool watchPointer);
  ~ScreenChangeGate();
  ScreenChangeGate(const ScreenChangeGate&) = delete;
  ScreenChangeGate& operator=(const ScreenChangeGate&) = delete;

  // The capture's streaming thread, once per frame.
  bool pass(std::int64_t nowMicros);
  // Any thread.
  void requestKeyFrame() { keyFrame_.store(true); }

 private:
  struct X;
  explicit ScreenChangeGate(std::unique_ptr<X> x);
  bool changed();

  std::unique_ptr<X> x_;  // none: every frame passes
  Policy policy_;
  std::atomic<bool> keyFrame_{false};
};

}  // namespace vx::webrtc::gst
