// SPDX-License-Identifier: GPL-3.0-or-later
// vexel-headless: this device as a host without any window, for manual
// checks and unattended machines. It runs the application controller with
// its real services (signaling, account service, GStreamer, the X server of
// $DISPLAY through XTest), prints the device ID and the session password
// whenever they change (the person at this machine reads them out, as from
// the window), follows incoming requests and sessions, and applies the
// access policy. A request the policy puts before the user is accepted with
// the rights it asked for when --accept-requests is given; otherwise it
// waits and expires as it would with nobody at the screen.
//
// The configuration directory is the user's (XDG_CONFIG_HOME); the service is
// named by VEXEL_SIGNALING_URL and VEXEL_API_URL, as for the program.
//   vexel-headless [--accept-requests]
#include <glib-unix.h>
#include <gst/gst.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <string>

#include "app/services/desktop/runtime_native_channel.h"
#include "app/state/app_controller.h"
#include "base/task.h"
#include "protocol/vx_ids.h"
#include "runtime/main_loop_messenger.h"
#include "shell/input_channel.h"

namespace {

using namespace vx;

// Prints what a person at the screen would see change.
class HeadlessHost {
 public:
  HeadlessHost(std::shared_ptr<AppController> controller, bool acceptRequests)
      : controller_(std::move(controller)), acceptRequests_(acceptRequests) {
    changes_ = controller_->observe([this] { follow(); });
  }

 private:
  void follow() {
    say(shownId_, controller_->identity().vxId().empty() ? "" : "id " + VxIds::format(controller_->identity().vxId()));
    say(shownPassword_, controller_->incoming().sessionPassword().empty()
                            ? ""
                            : "password " + controller_->incoming().sessionPassword());
    say(shownStatus_, std::string("signaling ") + std::string(toName(controller_->identity().signalingStatus())));
    for (const IncomingRequest& r : controller_->incoming().requests()) {
      if (!seenRequests_.insert(r.message.req).second) continue;
      std::printf("request from %s (%s)\n", r.message.from.name.c_str(), VxIds::format(r.message.from.vxId).c_str());
      if (acceptRequests_) spawn(accept(controller_, r.message), "accept failed: ");
    }
    std::string sessions;
    for (const auto& e : controller_->sessions().hostSessions()) {
      sessions += sessions.empty() ? "" : ", ";
      sessions += (e->remotePeer() ? VxIds::format(e->remotePeer()->vxId) : std::string("?")) + " " +
                  std::string(toName(e->phase()));
    }
    say(shownSessions_, sessions.empty() ? "" : "sessions " + sessions);
    std::fflush(stdout);
  }

  // Accepts as the person at the screen would, with the rights asked for.
  static Task<void> accept(std::shared_ptr<AppController> controller, IncomingMessage message) {
    std::vector<SessionRight> rights = message.rights;
    co_await controller->incoming().acceptIncoming(std::move(message), std::move(rights));
  }

  static void say(std::string& shown, const std::string& now) {
    if (now == shown) return;
    shown = now;
    if (!now.empty()) std::printf("%s\n", now.c_str());
  }

  std::shared_ptr<AppController> controller_;
  bool acceptRequests_;
  Subscription changes_;
  std::string shownId_, shownPassword_, shownStatus_, shownSessions_;
  std::set<std::string> seenRequests_;
};

}  // namespace

int main(int argc, char** argv) {
  gst_init(&argc, &argv);
  bool acceptRequests = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--accept-requests") == 0) {
      acceptRequests = true;
    } else {
      std::fprintf(stderr, "usage: vexel-headless [--accept-requests]\n");
      return 2;
    }
  }
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  for (int signo : {SIGINT, SIGTERM}) {
    g_unix_signal_add(
        signo,
        +[](gpointer l) -> gboolean {
          g_main_loop_quit(static_cast<GMainLoop*>(l));
          return G_SOURCE_REMOVE;
        },
        loop);
  }
  {
    // The input channel as the desktop program has it: XTest, in process.
    auto messenger = std::make_shared<rt::MainLoopMessenger>();
    input_channel_register([&](const std::string& name, rt::MethodHandler handler) {
      messenger->setMethodHandler(name, std::move(handler));
    });
    auto controller = AppController::create(ControllerFacilities::defaults(messenger));
    HeadlessHost host(controller, acceptRequests);
    spawn(controller->init(), "start-up failed: ");
    g_main_loop_run(loop);
    controller->dispose();
  }
  g_main_loop_unref(loop);
  return 0;
}
