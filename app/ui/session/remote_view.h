// SPDX-License-Identifier: GPL-3.0-or-later
// RemoteView: the area of the session screen that shows the host's screen
// and drives it. It draws the engine's screen renderer's current frame
// letterboxed (aspect kept, never mirrored) straight from the decoded
// pixels, and over it, while control is allowed, the host's cursor image
// at the local pointer (the system cursor is hidden then). Pointer, wheel
// and keys go through RemoteInput to the engine. It takes the keyboard
// focus when shown and on every press; keys are sent only while it has
// the focus. Going away releases any button still held. Main thread only.
#pragma once

#include <gtkmm/drawingarea.h>

#include <cairomm/surface.h>

#include <cstdint>
#include <memory>
#include <optional>

#include "app/ui/session/remote_input.h"
#include "base/stream.h"
#include "protocol/control/remote_cursor.h"

namespace vx {

class SessionEngine;

class RemoteView : public Gtk::DrawingArea {
 public:
  explicit RemoteView(std::shared_ptr<SessionEngine> engine);
  ~RemoteView() override;

  RemoteInput& input() { return *input_; }
  const ViewGeometry& geometry() const { return input_->geometry(); }
  // One host pixel per view pixel: the view asks for the video's size, so
  // that the scrolled window around it scrolls.
  void setActualSize(bool on);
  bool actualSize() const { return actualSize_; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
  void on_size_allocate(Gtk::Allocation& allocation) override;
  void on_map() override;
  bool on_button_press_event(GdkEventButton* event) override;
  bool on_button_release_event(GdkEventButton* event) override;
  bool on_motion_notify_event(GdkEventMotion* event) override;
  bool on_leave_notify_event(GdkEventCrossing* event) override;
  bool on_enter_notify_event(GdkEventCrossing* event) override;
  bool on_scroll_event(GdkEventScroll* event) override;
  bool on_key_press_event(GdkEventKey* event) override;
  bool on_key_release_event(GdkEventKey* event) override;
  bool on_focus_in_event(GdkEventFocus* event) override;
  bool on_focus_out_event(GdkEventFocus* event) override;

 private:
  class EngineSink;

  void relayout();
  void onEngineChanged();
  void updatePointerCursor();
  void drawCursor(const Cairo::RefPtr<Cairo::Context>& cr);
  bool onKey(GdkEventKey* event, bool down);

  std::shared_ptr<SessionEngine> engine_;
  std::unique_ptr<EngineSink> sink_;
  std::unique_ptr<RemoteInput> input_;
  Subscription frames_;
  Subscription engineChanges_;
  int videoWidth_ = 0;
  int videoHeight_ = 0;
  std::optional<RemoteCursor> cursor_;
  Cairo::RefPtr<Cairo::ImageSurface> cursorImage_;
  bool blankCursor_ = false;
  bool actualSize_ = false;
};

}  // namespace vx
