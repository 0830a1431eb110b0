// SPDX-License-Identifier: GPL-3.0-or-later
// vexel-server: the signaling service and the account service in one
// process: the services on the GLib main loop, the sockets on the network
// core's own thread. See docs/server.md.
#include <glib-unix.h>
#include <glib.h>
#include <sys/resource.h>

#include <cstdio>
#include <memory>

#include "base/log.h"
#include "server/server_flags.h"
#include "server/vexel_server.h"

namespace {

// Every device holds one socket: let the process have as many descriptors
// as the system allows it.
void raiseFileLimit() {
  rlimit lim{};
  if (getrlimit(RLIMIT_NOFILE, &lim) == 0 && lim.rlim_cur < lim.rlim_max) {
    lim.rlim_cur = lim.rlim_max;
    setrlimit(RLIMIT_NOFILE, &lim);
  }
}

gboolean quit(gpointer loop) {
  g_main_loop_quit(static_cast<GMainLoop*>(loop));
  return G_SOURCE_CONTINUE;
}

// Lets close frames reach the devices before the process ends.
void drain(const vx::server::VexelServer& server) {
  const gint64 end = g_get_monotonic_time() + 2 * G_USEC_PER_SEC;
  while (server.openSockets() > 0 && g_get_monotonic_time() < end) {
    if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(1000);
  }
}

}  // namespace

int main(int argc, char** argv) {
  vx::server::ServerConfig config;
  try {
    config = vx::server::ServerFlags::parse(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "vexel-server: %s (see --help)\n", e.what());
    return 2;
  }
  raiseFileLimit();

  std::unique_ptr<vx::server::VexelServer> server;
  try {
    server = std::make_unique<vx::server::VexelServer>(config);
    server->start();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "vexel-server: %s\n", e.what());
    return 1;
  }

  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  const guint sigint = g_unix_signal_add(SIGINT, quit, loop);
  const guint sigterm = g_unix_signal_add(SIGTERM, quit, loop);
  g_main_loop_run(loop);
  g_source_remove(sigint);
  g_source_remove(sigterm);

  vx::log("stopping");
  server->stop();
  drain(*server);
  const auto stats = server->hub().stats();
  vx::log("stopped: " + std::to_string(stats.relayed) + " frames relayed, " + std::to_string(stats.droppedRelays) +
          " relays dropped");
  server.reset();
  g_main_loop_unref(loop);
  return 0;
}
