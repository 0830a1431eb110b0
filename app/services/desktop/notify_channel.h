// SPDX-License-Identifier: GPL-3.0-or-later
// NotifyChannel: desktop notifications about incoming requests, through the
// session bus's notification service (org.freedesktop.Notifications), for
// the times the window is not in front: "<name> wants to connect" with the
// actions Accept and Decline, whose answers come out of `replies`. One
// notification at a time: a new one replaces the previous, and it is
// withdrawn once the request is answered or expires. Without a session bus
// or a notification service nothing is shown and nothing fails (the request
// dialog and the tray still tell). Texts are set by the screens, in the
// user's language. One per program. Main thread only.
#pragma once

#include <gio/gio.h>

#include <cstdint>
#include <string>

#include "base/lifetime.h"
#include "base/stream.h"
#include "base/task.h"

namespace vx {

class NotifyChannel {
 public:
  enum class Answer { accept, decline };
  struct Reply {
    std::string requestId;
    Answer answer;
  };
  struct Texts {
    std::string summary = "{name} wants to connect";  // "{name}" stands for the requester
    std::string body = "ID {id}";                     // "{id}" stands for the grouped ID
    std::string accept = "Accept";
    std::string decline = "Decline";
  };

  NotifyChannel() = default;
  ~NotifyChannel();
  NotifyChannel(const NotifyChannel&) = delete;
  NotifyChannel& operator=(const NotifyChannel&) = delete;

  void setTexts(Texts texts) { texts_ = std::move(texts); }
  // name: the requester's display name (or grouped identifier when it has
  // none); id: the grouped identifier.
  Task<void> showIncoming(std::string requestId, std::string name, std::string id);
  Task<void> cancelIncoming();
  Stream<Reply>& replies() { return replies_; }
  // The request the notification on screen is about ("" when none).
  const std::string& shownRequest() const { return requestId_; }

 private:
  bool connect();
  static void onSignal(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* signal,
                       GVariant* parameters, gpointer self);
  void onAction(std::uint32_t id, const std::string& action);
  void onClosed(std::uint32_t id);

  Texts texts_;
  GDBusConnection* bus_ = nullptr;
  bool triedBus_ = false;
  guint signalId_ = 0;
  std::uint32_t shownId_ = 0;
  std::string requestId_;
  Stream<Reply> replies_;
  Lifetime lifetime_;
};

}  // namespace vx
