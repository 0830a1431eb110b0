// SPDX-License-Identifier: GPL-3.0-or-later
// SessionControl: the control-channel protocol of one session, on either
// side. It turns the screens' requests into encrypted JSON messages on the
// "control" data channel, and each received frame into the host's action
// (through the InputInjector, the clipboard and the engine's media side) or
// the client's update of the session state. The owning SessionEngine
// implements SessionControlContext and feeds this class:
//   - the control channel opened: sendHostState() (host) or sendHello()
//     (client);
//   - each binary message of the control channel: onFrame();
//   - end(reason) with notifyRemote: co_await sendEnd(reason);
//   - the clipboard poll: lastClipboardText() / sendClipboard(text);
//   - the cursor timer: sendCursor(id, cursor);
//   - dispose(): dispose() here too, before the context goes away.
//
// The protocol's own state (chat, unread count, remote cursor, remote
// platform, privacy, remote recording, last clipboard text, the pending link
// request, pointer coalescing, the input log, the early-frame count) lives
// here; the engine exposes it and is notified through the context.
//
// Sending drops the message silently unless the control channel is open and
// the session cipher exists. Receiving never raises: bad frames and failed
// actions are logged and the next frame is handled normally. A host action
// that waits for the injector lets the next frame's handling start, which is
// why pointer moves are coalesced (at most one injection in flight, the
// latest position next).
//
// Owned through shared_ptr (create()); a coroutine that suspends keeps the
// object alive and touches the context only while it is not disposed.
// Main thread only.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/services/crypto/crypto_primitives.h"
#include "app/services/crypto/received_frames.h"
#include "app/services/session/control/input_log.h"
#include "app/services/session/control/link_request.h"
#include "app/services/session/control/pointer_coalescer.h"
#include "app/services/session/control/screenshot_parts.h"
#include "app/services/session/control/session_control_context.h"
#include "base/json.h"
#include "base/task.h"
#include "base/timer.h"
#include "protocol/control/chat_message.h"
#include "protocol/control/remote_cursor.h"
#include "protocol/enums.h"

namespace vx {

class SessionControl : public std::enable_shared_from_this<SessionControl> {
 public:
  static constexpr Duration kLinkTokenLimit = std::chrono::seconds(10);
  // Early frames beyond this many are dropped without a log line.
  static constexpr std::uint64_t kLoggedEarlyFrames = 5;
  static constexpr const char* kPlatform = "linux";
  // An X11 host cannot blank its monitors without blanking what its
  // capture reads, so it offers no privacy screen (a tool that did nothing
  // would tell the supporter something false).
  static constexpr bool kPrivacyScreen = false;

  // `context` must outlive this object or call dispose() before it goes.
  static std::shared_ptr<SessionControl> create(SessionControlContext& context);
  SessionControl(const SessionControl&) = delete;
  SessionControl& operator=(const SessionControl&) = delete;

  // From now on nothing reaches the context; a pending link request fails
  // with CancelledError. A second call does nothing.
  void dispose();

  // --- State ----------------------------------------------------------------
  // The newest kMaxChatMessages messages of the session, oldest first: a
  // peer that floods the chat costs a bounded amount of memory.
  static constexpr std::size_t kMaxChatMessages = 500;
  const std::vector<ChatMessage>& chatMessages() const { return chatMessages_; }
  // How many older messages were dropped from the front of chatMessages().
  std::int64_t chatDropped() const { return chatDropped_; }
  // Chat messages from the peer not yet seen (both roles: the helped
  // person reads and answers too).
  std::int64_t unreadChat() const { return unreadChat_; }
  const std::optional<RemoteCursor>& remoteCursor() const { return remoteCursor_; }
  const std::string& remotePlatform() const { return remotePlatform_; }
  // Client: the host can carry out the privacy screen (until it says
  // otherwise, as hosts that do not say it can).
  bool remotePrivacyScreen() const { return remotePrivacyScreen_; }
  bool privacyOn() const { return privacyOn_; }
  // Host: the client records the session.
  bool remoteRecording() const { return remoteRecording_; }
  // Host: the client said at least once that it records.
  bool everRecorded() const { return everRecorded_; }
  // The last clipboard text seen or set, shared with the clipboard poll so
  // that text from the peer is not sent back.
  const std::string& lastClipboardText() const { return lastClipboardText_; }
  // Frames received before the session cipher existed.
  std::uint64_t earlyFrames() const { return earlyFrames_; }
  // Host: input messages received (whatever the rights).
  std::uint64_t inputCount() const { return inputLog_.count(); }

  // --- Operations of the screens --------------------------------------------
  // Input: sent only while the session may control the host (rights contain
  // control and not viewOnly).
  void mouseMove(double x, double y);
  void mouseButton(MouseButton button, bool down, double x, double y);
  void wheel(double x, double y, double dx, double dy);
  // `code`: USB HID usage (low 16 bits); `mods` in the order ctrl, alt,
  // shift, meta, as the caller gives them.
  void key(std::int64_t code, std::optional<std::string> text, std::vector<std::string> mods, bool down);
  void keyCombo(std::string name);
  // screenIndex = index, observers notified.
  void selectScreen(std::int64_t index);
  // quality = mode, observers notified.
  void setQuality(QualityMode mode);
  // privacyOn = on, observers notified.
  void setPrivacy(bool on);
  // Appends this device's message, observers notified.
  void sendChat(std::string text);
  // unreadChat = 0; observers notified only when it was not 0.
  void markChatRead();
  // The image arrives on the engine's screenshots stream. One at a time: a
  // request while one is outstanding (for less than kScreenshotWait) is
  // dropped, and data the host sends unasked is ignored.
  static constexpr std::chrono::seconds kScreenshotWait{30};
  void requestScreenshot();
  // The host's device token; nothing when it refused or did not answer
  // within 10 s. A new request replaces a pending one. CancelledError when
  // the session is disposed meanwhile.
  Task<std::optional<std::string>> requestLinkToken();
  // Tells the host that the client linked it.
  void notifyLinked();

  // --- Internal senders of the engine -----------------------------------------
  void sendHello();
  // "host_info", "screens", "rights", in this order.
  void sendHostState();
  // Completes once the frame is written or dropped; never raises (a failed
  // write is logged), so ending always proceeds.
  Task<void> sendEnd(std::string reason);
  void sendRecord(bool on);
  // Completes once the frame is written or dropped; a failed write raises.
  Task<void> sendCursor(std::int64_t id, RemoteCursor cursor);
  // Remembers the text as the last clipboard text and sends it.
  void sendClipboard(std::string text);

  // --- Receive path -----------------------------------------------------------
  // Handles one binary message of the control channel. The host's action is
  // awaited before the task ends. Never raises.
  Task<void> onFrame(Bytes frame);

 private:
  explicit SessionControl(SessionControlContext& context);

  bool hasRight(SessionRight right) const;
  bool canControl() const;
  // Encrypts and sends, or drops when the channel is not open or there is no
  // cipher yet.
  Task<void> send(const Json& message);
  // send() for messages nobody waits for; a failed write is logged.
  void post(const Json& message);

  // host_actions.cc
  Task<void> runHostAction(std::string type, Json message);
  Task<void> queueMouseMove(double x, double y);
  Task<void> hostMouseButton(Json message, bool down);
  Task<void> hostKey(Json message, bool down);
  Task<void> hostQuality(Json message);
  Task<void> hostPrivacy(Json message);
  Task<void> hostScreenshot();
  Task<void> hostLinkRequest();
  void hostRecord(const Json& message);
  void hostLinked();

  // client_actions.cc
  Task<void> runClientAction(std::string type, Json message);
  void clientRights(const Json& message);
  void clientCursor(const Json& message);
  void clientScreenshotData(const Json& message);
  void clientLinkToken(const Json& message);

  // Both sides.
  Task<void> receiveClipboard(Json message);
  void receiveChat(const Json& message);

  SessionControlContext& context_;
  bool disposed_ = false;

  void addChat(ChatMessage message);

  std::vector<ChatMessage> chatMessages_;
  std::int64_t chatDropped_ = 0;
  std::int64_t unreadChat_ = 0;
  std::optional<RemoteCursor> remoteCursor_;
  std::string remotePlatform_;
  bool remotePrivacyScreen_ = true;
  bool privacyOn_ = false;
  bool remoteRecording_ = false;
  // Key frames asked for, one a second, after the peer starts recording.
  static constexpr int kRecordingKeyFrames = 10;
  Timer keyFrameAgain_;
  bool everRecorded_ = false;
  std::string lastClipboardText_;
  LinkRequest link_;
  PointerCoalescer pointer_;
  InputLog inputLog_;
  std::uint64_t earlyFrames_ = 0;
  ReceivedFrames received_;  // replays on the control channel are refused
  // Screenshots: the host numbers the ones it sends in parts; the client
  // joins the parts.
  std::int64_t screenshotSerial_ = 0;
  // One screenshot at a time: a capture and its PNG cost the host far more
  // than the request costs the client, so requests made meanwhile are dropped.
  bool screenshotBusy_ = false;
  control::ScreenshotAssembly screenshotParts_;
  // Client: when the screenshot asked for was requested (monotonic
  // microseconds). Image data is taken only while one is asked for, so a
  // host cannot fill the disk with images nobody wanted.
  std::optional<std::int64_t> screenshotAskedAt_;
};

}  // namespace vx
