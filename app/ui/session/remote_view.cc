// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/session/remote_view.h"

#include <algorithm>

#include <gdkmm/cursor.h>
#include <gdkmm/window.h>

#include <cstring>

#include "app/services/session/session_engine.h"
#include "app/ui/session/physical_key.h"

namespace vx {

namespace {

// The wheel units of one notch of a mouse wheel: the host turns every 40
// units into one click of its own wheel.
constexpr double kNotch = 40;

// Letterbox bars take the session screen's background.
constexpr double kBackground[] = {0x0F / 255.0, 0x18 / 255.0, 0x29 / 255.0};

// GDK numbers the middle button 2 and the right one 3, while RemoteInput's bits are 4 and 2, hence
// the explicit mapping. Any further button gives 0 and adds nothing to the mask.
int buttonBit(guint button) {
  switch (button) {
    case 1:
      return RemoteInput::kLeft;
    case 2:
      return RemoteInput::kMiddle;
    case 3:
      return RemoteInput::kRight;
    default:
      return 0;
  }
}

int buttonsOfState(guint state) {
  int b = 0;
  if (state & GDK_BUTTON1_MASK) b |= RemoteInput::kLeft;
  if (state & GDK_BUTTON2_MASK) b |= RemoteInput::kMiddle;
  if (state & GDK_BUTTON3_MASK) b |= RemoteInput::kRight;
  return b;
}

// Cairo reads PNG data from a stream; this one walks a byte vector.
struct PngReader {
  const std::vector<std::uint8_t>* data;
  std::size_t offset = 0;
  static cairo_status_t read(void* closure, unsigned char* out, unsigned int length) {
    auto* r = static_cast<PngReader*>(closure);
    // Cairo needs exactly the requested number of bytes, so data that ends early is an error and
    // not a shorter copy.
    if (r->offset + length > r->data->size()) return CAIRO_STATUS_READ_ERROR;
    std::memcpy(out, r->data->data() + r->offset, length);
    r->offset += length;
    return CAIRO_STATUS_SUCCESS;
  }
};

Cairo::RefPtr<Cairo::ImageSurface> decodePng(const std::vector<std::uint8_t>& png) {
  PngReader reader{&png};
  cairo_surface_t* s = cairo_image_surface_create_from_png_stream(&PngReader::read, &reader);
  // Cairo reports a failed decode through the surface's status, not by a null pointer, and the
  // caller gets an empty reference.
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    return {};
  }
  // The wrapper takes over the reference made by the create call, so this path must not destroy
  // the surface itself.
  return Cairo::RefPtr<Cairo::ImageSurface>(new Cairo::ImageSurface(s, /*has_reference=*/true));
}

}  // namespace

// The engine as RemoteInput sees it; the engine itself checks the control
// right on every input operation.
class RemoteView::EngineSink : public RemoteInputSink {
 public:
  // Shares ownership of the engine, so it can still take the button releases sent while the view
  // is being destroyed.
  explicit EngineSink(std::shared_ptr<SessionEngine> engine) : engine_(std::move(engine)) {}
  bool canControl() const override { return engine_->canControl(); }
  void mouseMove(double x, double y) override { engine_->mouseMove(x, y); }
  void mouseButton(MouseButton b, bool down, double x, double y) override { engine_->mouseButton(b, down, x, y); }
  void wheel(double x, double y, double dx, double dy) override { engine_->wheel(x, y, dx, dy); }
  void key(std::int64_t code, std::optional<std::string> text, std::vector<std::string> mods, bool down) override {
    engine_->key(code, std::move(text), std::move(mods), down);
  }

 private:
  std::shared_ptr<SessionEngine> engine_;
};

// The sink is built from the member engine_, because the parameter has already been moved from,
// and the input object keeps a reference to the sink.
RemoteView::RemoteView(std::shared_ptr<SessionEngine> engine)
    : engine_(std::move(engine)),
      sink_(std::make_unique<EngineSink>(engine_)),
      input_(std::make_unique<RemoteInput>(*sink_)) {
  set_name("vx-remote-view");
  set_can_focus(true);
  set_hexpand(true);
  set_vexpand(true);
  // A drawing area receives no pointer, scroll or key events unless its event mask asks for them.
  add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::POINTER_MOTION_MASK | Gdk::SCROLL_MASK |
             Gdk::SMOOTH_SCROLL_MASK | Gdk::KEY_PRESS_MASK | Gdk::KEY_RELEASE_MASK | Gdk::ENTER_NOTIFY_MASK |
             Gdk::LEAVE_NOTIFY_MASK | Gdk::FOCUS_CHANGE_MASK);
  if (const auto& renderer = engine_->screenRenderer()) {
    frames_ = renderer->observe([this] {
      const auto& r = engine_->screenRenderer();
      // Every new frame needs a redraw, but the layout only has to follow when the video's size
      // changes.
      if (r->videoWidth() != videoWidth_ || r->videoHeight() != videoHeight_) relayout();
      queue_draw();
    });
  }
  engineChanges_ = engine_->observe([this] { onEngineChanged(); });
  // Takes up the cursor and control state the engine already has, without waiting for its next
  // change.
  onEngineChanged();
}

RemoteView::~RemoteView() {
  // Both observers call into this view, so they are stopped before any part of it is taken down.
  frames_.cancel();
  engineChanges_.cancel();
  // input_ releases the buttons still held while the engine is still here.
  input_.reset();
}

// Brings the geometry in line with the video and the widget; without a renderer the video counts
// as 0 by 0. The size request made here can lead to a new allocation and so back into this method,
// but by then the stored size matches and no further request is made.
void RemoteView::relayout() {
  const auto& r = engine_->screenRenderer();
  const int w = r ? r->videoWidth() : 0;
  const int h = r ? r->videoHeight() : 0;
  if (w != videoWidth_ || h != videoHeight_) {
    videoWidth_ = w;
    videoHeight_ = h;
    if (actualSize_) set_size_request(std::max(w, 1), std::max(h, 1));
  }
  // Runs even when the video's size is unchanged, because the allocation or the actual-size mode
  // may have changed.
  input_->geometry().layout({double(get_allocated_width()), double(get_allocated_height())}, videoWidth_, videoHeight_,
                            actualSize_);
}

void RemoteView::setActualSize(bool on) {
  if (on == actualSize_) return;
  actualSize_ = on;
  if (on) {
    // At actual size the widget asks for the video's own pixels, at least 1 by 1 while no size is
    // known. The -1 below withdraws the request, so the widget again takes what its parent gives.
    set_size_request(std::max(videoWidth_, 1), std::max(videoHeight_, 1));
  } else {
    set_size_request(-1, -1);
  }
  relayout();
  queue_draw();
}

void RemoteView::on_size_allocate(Gtk::Allocation& allocation) {
  // The base class stores the new allocation, which relayout then reads.
  Gtk::DrawingArea::on_size_allocate(allocation);
  relayout();
}

void RemoteView::on_map() {
  Gtk::DrawingArea::on_map();
  // Keys can reach the host from the start, without a first click into the view.
  grab_focus();
  updatePointerCursor();
}

void RemoteView::onEngineChanged() {
  const auto& cursor = engine_->remoteCursor();
  // The engine also reports other changes, so the PNG is decoded again only when the cursor
  // differs.
  if (cursor != cursor_) {
    cursor_ = cursor;
    cursorImage_ = cursor_ ? decodePng(cursor_->png) : Cairo::RefPtr<Cairo::ImageSurface>();
    queue_draw();
  }
  updatePointerCursor();
}

// Hides the desktop's pointer while the session may control, since drawCursor then paints the
// host's one. Without control the empty reference brings the inherited pointer back.
void RemoteView::updatePointerCursor() {
  auto window = get_window();
  // Before the widget is realized there is no window. blankCursor_ stays as it was, so the call
  // from on_map can still apply the change.
  if (!window) return;
  const bool blank = engine_->canControl();
  if (blank == blankCursor_) return;
  blankCursor_ = blank;
  window->set_cursor(blank ? Gdk::Cursor::create(get_display(), Gdk::BLANK_CURSOR) : Glib::RefPtr<Gdk::Cursor>());
  queue_draw();
}

bool RemoteView::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  cr->set_source_rgb(kBackground[0], kBackground[1], kBackground[2]);
  cr->paint();
  const auto& renderer = engine_->screenRenderer();
  auto frame = renderer ? renderer->currentFrame() : std::nullopt;
  const auto& g = input_->geometry();
  if (frame && frame->pixels && frame->width > 0 && frame->height > 0 && !g.contentSize().empty()) {
    // The decoded pixels are drawn where they are: cairo reads BGRx as its
    // native 32-bit RGB, so there is no copy before the scaling.
    auto* data = const_cast<unsigned char*>(frame->pixels->data());
    auto image = Cairo::ImageSurface::create(data, Cairo::FORMAT_RGB24, frame->width, frame->height, frame->stride);
    cr->save();
    cr->translate(g.contentOrigin().x, g.contentOrigin().y);
    // A 1920x1080 frame shown at 960x540 is scaled by 0.5 both ways.
    cr->scale(g.contentSize().width / frame->width, g.contentSize().height / frame->height);
    cr->set_source(image, 0, 0);
    auto pattern = Cairo::RefPtr<Cairo::SurfacePattern>::cast_static(cr->get_source());
    // Chooses speed over smoothness, as this scaling is repeated on every redraw.
    pattern->set_filter(Cairo::FILTER_FAST);
    cr->paint();
    cr->restore();
    // Ends the surface's use of the frame's memory, which cairo borrows and does not own.
    image->finish();
  }
  // Comes last so that the cursor lies over the video.
  drawCursor(cr);
  return true;
}

void RemoteView::drawCursor(const Cairo::RefPtr<Cairo::Context>& cr) {
  if (!engine_->canControl() || !cursor_ || !cursorImage_) return;
  const auto& hover = input_->hover();
  // Over the letterbox bars the position does not normalize, and no cursor is drawn.
  if (!hover || !input_->geometry().normalize(*hover)) return;
  const double width = input_->geometry().contentSize().width;
  // Scales the cursor along with the video: with sw at 1920 and the content 960 wide, f is 0.5,
  // and an hx of 10 shifts the image by 5. Without usable widths the factor stays 1.
  const double f = (cursor_->sw > 0 && width > 0) ? width / double(cursor_->sw) : 1.0;
  cr->save();
  cr->translate(hover->x - cursor_->hx * f, hover->y - cursor_->hy * f);
  const int iw = cursorImage_->get_width();
  const int ih = cursorImage_->get_height();
  // The decoded image may differ in size from w and h: with w at 32, f at 0.5 and an image 64
  // wide, the horizontal scale is 0.25.
  if (iw > 0 && ih > 0) cr->scale(cursor_->w * f / iw, cursor_->h * f / ih);
  cr->set_source(cursorImage_, 0, 0);
  cr->paint();
  cr->restore();
}

bool RemoteView::on_button_press_event(GdkEventButton* event) {
  grab_focus();
  // Double and triple clicks also arrive as their own presses.
  if (event->type != GDK_BUTTON_PRESS) return true;
  // GDK's state describes the moment before the event, so the new button has to be added: right
  // pressed while left is held gives 1 | 2 = 3.
  input_->pointerDown({event->x, event->y}, buttonsOfState(event->state) | buttonBit(event->button));
  return true;
}

bool RemoteView::on_button_release_event(GdkEventButton* event) {
  // The state still contains the button going up, so it is taken out: 3 without right leaves 1.
  input_->pointerUp({event->x, event->y}, buttonsOfState(event->state) & ~buttonBit(event->button));
  return true;
}

bool RemoteView::on_motion_notify_event(GdkEventMotion* event) {
  // Asks for the source device because the event's own device can be the master pointer, which
  // does not tell a finger from a mouse.
  const bool touch =
      gdk_device_get_source(gdk_event_get_source_device(reinterpret_cast<GdkEvent*>(event))) == GDK_SOURCE_TOUCHSCREEN;
  input_->pointerMove({event->x, event->y}, buttonsOfState(event->state), !touch);
  // The host's cursor is painted at the hover position, so it moves only when the view is redrawn,
  // even if no new frame arrives.
  if (cursor_ && engine_->canControl()) queue_draw();
  return true;
}

bool RemoteView::on_enter_notify_event(GdkEventCrossing* event) {
  updatePointerCursor();
  return false;
}

bool RemoteView::on_leave_notify_event(GdkEventCrossing*) {
  input_->pointerLeft();
  // Removes the painted cursor, which would otherwise stay where the pointer left.
  queue_draw();
  return false;
}

bool RemoteView::on_scroll_event(GdkEventScroll* event) {
  double dx = 0, dy = 0;
  switch (event->direction) {
    case GDK_SCROLL_UP:
      dy = -kNotch;
      break;
    case GDK_SCROLL_DOWN:
      dy = kNotch;
      break;
    case GDK_SCROLL_LEFT:
      dx = -kNotch;
      break;
    case GDK_SCROLL_RIGHT:
      dx = kNotch;
      break;
    case GDK_SCROLL_SMOOTH:
      // Smooth deltas are counted in notches, so 0.5 becomes 20 units, half a click on the host.
      dx = event->delta_x * kNotch;
      dy = event->delta_y * kNotch;
      break;
  }
  // Without control this is false, and the event goes on to the parent widgets.
  return input_->scroll(dx, dy);
}

bool RemoteView::onKey(GdkEventKey* event, bool down) {
  // F11 is this program's own key (full screen): it goes up to the session
  // screen and not to the host.
  if (event->keyval == GDK_KEY_F11) return false;
  const auto key = PhysicalKey::fromEvent(event->hardware_keycode, event->keyval, event->state, down);
  // False, without focus or control, lets the callers below offer the key to the base class.
  return input_->keyEvent(key.usage, key.text, key.mods, down);
}

bool RemoteView::on_key_press_event(GdkEventKey* event) {
  return onKey(event, true) || Gtk::DrawingArea::on_key_press_event(event);
}

bool RemoteView::on_key_release_event(GdkEventKey* event) {
  return onKey(event, false) || Gtk::DrawingArea::on_key_release_event(event);
}

bool RemoteView::on_focus_in_event(GdkEventFocus* event) {
  // RemoteInput refuses keys until this is set; a click into the view sets it as well, through
  // pointerDown.
  input_->setFocused(true);
  return Gtk::DrawingArea::on_focus_in_event(event);
}

bool RemoteView::on_focus_out_event(GdkEventFocus* event) {
  input_->setFocused(false);
  return Gtk::DrawingArea::on_focus_out_event(event);
}

}  // namespace vx
