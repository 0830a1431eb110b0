// SPDX-License-Identifier: GPL-3.0-or-later
// FakeNotificationServer: the desktop's notification service on the test's
// session bus (org.freedesktop.Notifications): it records every Notify and
// CloseNotification call and lets a test invoke an action as a person
// clicking the notification's button would. Main thread only.
#pragma once

#include <gio/gio.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vx::test {

class FakeNotificationServer {
 public:
  struct Shown {
    std::uint32_t id = 0;
    std::string summary;
    std::string body;
    std::vector<std::string> actions;
  };

  FakeNotificationServer();
  ~FakeNotificationServer();
  FakeNotificationServer(const FakeNotificationServer&) = delete;
  FakeNotificationServer& operator=(const FakeNotificationServer&) = delete;

  // The name is owned on the bus (waits for it).
  bool ready() const { return owned_; }
  const std::vector<Shown>& shown() const { return shown_; }
  const std::vector<std::uint32_t>& closed() const { return closed_; }
  void invoke(std::uint32_t id, const std::string& action);

 private:
  static void onCall(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                     GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self);

  GDBusConnection* bus_ = nullptr;
  GDBusNodeInfo* node_ = nullptr;
  guint registration_ = 0;
  guint owner_ = 0;
  bool owned_ = false;
  std::uint32_t next_ = 1;
  std::vector<Shown> shown_;
  std::vector<std::uint32_t> closed_;
};

}  // namespace vx::test
