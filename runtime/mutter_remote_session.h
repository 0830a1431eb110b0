// SPDX-License-Identifier: GPL-3.0-or-later
// MutterRemoteSession: one remote-desktop session of a GNOME Wayland
// compositor, through mutter's own D-Bus interfaces: a
// org.gnome.Mutter.RemoteDesktop session with a linked
// org.gnome.Mutter.ScreenCast session recording one monitor, so that its
// PipeWire stream is the picture and pointer positions land on that stream.
// No dialog asks the local user: these interfaces are mutter's own.
//
// Each session has its own D-Bus connection. mutter ends a session when the
// connection that created it goes, so the session lives exactly as long as
// this object: destroying it (or stop()) stops the session and closes the
// connection. One session per viewer: a stream's consumers must not be
// shared (a consumer that vanishes mid-stream makes later ones lose frames).
//
// Input goes out as Notify* calls on the session's connection, in order and
// without waiting for answers. A compositor without input devices gives the
// seat its pointer and keyboard on the first event of the session's virtual
// devices and drops that event, so the session primes both (a null pointer
// move, a Shift press and release) as soon as it runs. Main thread only; the
// callbacks run on the main loop and never after the object is gone.
#pragma once

#include <gio/gio.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/gobject_ptr.h"
#include "runtime/mutter_selection.h"

namespace vx::rt {

struct MutterStream {
  std::uint32_t node = 0;  // the PipeWire node to read (pipewiresrc path=node)
  int x = 0;               // the monitor's place in the compositor's layout
  int y = 0;
  int width = 0;  // the stream's frame size, the space pointer positions use
  int height = 0;
};

class MutterRemoteSession : public std::enable_shared_from_this<MutterRemoteSession> {
 public:
  // error is empty on success.
  using Started = std::function<void(const MutterStream& stream, const std::string& error)>;
  enum class Cursor : std::uint32_t { hidden = 0, embedded = 1, metadata = 2 };
  // A screen cast alone (a screenshot's own stream) has no input devices and
  // no clipboard.
  enum class Mode { remoteDesktop, screenCastOnly };

  // Connects to the bus at `busAddress`, creates the sessions, records
  // `connector` ("" = the primary monitor) and starts. `done` is called once,
  // when the stream's node is known or the first step fails (the session is
  // then stopped). Keep the returned object: dropping it ends the session.
  static std::shared_ptr<MutterRemoteSession> start(const std::string& busAddress, const std::string& connector,
                                                    Cursor cursor, Started done, Mode mode = Mode::remoteDesktop);
  ~MutterRemoteSession();
  MutterRemoteSession(const MutterRemoteSession&) = delete;
  MutterRemoteSession& operator=(const MutterRemoteSession&) = delete;

  // Started and not closed by either side.
  bool live() const { return running_ && !closed_; }
  const MutterStream& stream() const { return stream_; }
  const std::string& connector() const { return connector_; }
  // Ends the session (idempotent).
  void stop();

  // Pointer at (x, y) in stream pixels.
  void pointerAbsolute(double x, double y);
  void pointerRelative(double dx, double dy);
  // Linux evdev button codes (BTN_LEFT 272, BTN_RIGHT 273, BTN_MIDDLE 274).
  void pointerButton(std::int32_t button, bool down);
  // axis 0 vertical, 1 horizontal; steps > 0 down or right.
  void pointerAxisDiscrete(std::uint32_t axis, std::int32_t steps);
  // Linux evdev key codes (KEY_A 30).
  void keycode(std::uint32_t code, bool down);
  // An X keysym; the compositor picks the key and its level.
  void keysym(std::uint32_t keysym, bool down);

  // The desktop's clipboard through this session; null until it runs.
  MutterSelection* selection() { return live() ? selection_.get() : nullptr; }

 private:
  MutterRemoteSession(std::string connector, Cursor cursor, Started done, Mode mode);
  using Reply = std::function<void(GVariant* reply, GError* error)>;
  void call(const char* name, const char* path, const char* iface, const char* method, GVariant* params,
            const GVariantType* replyType, Reply reply);
  void notify(const char* method, GVariant* params);
  void fail(const std::string& step, GError* error);
  void onConnected(GDBusConnection* connection);
  void onRemoteDesktop(const std::string& path);
  void onScreenCast(const std::string& path);
  void onStream(const std::string& path);
  void onNode(std::uint32_t node);
  void subscribe(const char* sender, const std::string& path);
  static void onSignal(GDBusConnection*, const gchar*, const gchar* path, const gchar*, const gchar* signal,
                       GVariant* params, gpointer data);

  std::string connector_;
  Cursor cursor_;
  Started done_;
  Mode mode_;
  GObjectPtr<GCancellable> cancel_ = GObjectPtr<GCancellable>::adopt(g_cancellable_new());
  GObjectPtr<GDBusConnection> bus_;
  std::string rdPath_;
  std::string scPath_;
  std::string streamPath_;
  std::vector<guint> subscriptions_;
  MutterStream stream_;
  std::unique_ptr<MutterSelection> selection_;
  bool running_ = false;
  bool closed_ = false;
  bool stopped_ = false;
  // The weak self that the D-Bus callbacks hold (signals get a raw pointer to
  // it, released with the subscriptions).
  std::shared_ptr<std::weak_ptr<MutterRemoteSession>> weakSelf_;
};

}  // namespace vx::rt
