// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/peer_tool.h"

#include <gio/gio.h>
#include <glib-unix.h>

#include <csignal>
#include <cstdio>

#include "app/services/session/session_engine.h"
#include "base/log.h"

namespace vx::test {

// Carries a test peer program from its options to its end: values come from argv, --ca sets the
// process's default TLS database, and the main loop runs until SIGTERM. Progress goes out through
// log(), as relay lines and as changes of phase or transport. For an option the first match wins,
// and only the --name=value form counts, so "--ca=" gives an empty value rather than the fallback.
std::string peerOption(int argc, char** argv, const std::string& name, const std::string& fallback) {
  const std::string prefix = "--" + name + "=";
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a.rfind(prefix, 0) == 0) return a.substr(prefix.size());
  }
  return fallback;
}

bool trustPeerCa(int argc, char** argv) {
  const std::string ca = peerOption(argc, argv, "ca");
  if (ca.empty()) return true;
  GError* error = nullptr;
  GTlsDatabase* db = g_tls_file_database_new(ca.c_str(), &error);
  if (!db) {
    std::fprintf(stderr, "cannot read %s: %s\n", ca.c_str(), error ? error->message : "?");
    if (error) g_error_free(error);
    return false;
  }
  // The backend takes its own reference to the database, so the local one is dropped right after.
  g_tls_backend_set_default_database(g_tls_backend_get_default(), db);
  g_object_unref(db);
  return true;
}

void runUntilTerminated() {
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  // GLib runs this callback from the main loop, not inside the signal handler, so it may call
  // g_main_loop_quit().
  const guint watch = g_unix_signal_add(
      SIGTERM,
      +[](gpointer l) -> gboolean {
        g_main_loop_quit(static_cast<GMainLoop*>(l));
        return G_SOURCE_REMOVE;
      },
      loop);
  g_main_loop_run(loop);
  // Removed only when the loop ended some other way: a handled signal
  // already dropped its source.
  if (GSource* s = g_main_context_find_source_by_id(nullptr, watch)) g_source_destroy(s);
  g_main_loop_unref(loop);
}

void printIceServers(const RegisteredMessage& registered) {
  for (const auto& server : registered.ice.iceServers) {
    if (!server.is_object()) continue;
    std::vector<std::string> urls;
    // "urls" may be one string or an array of them; entries of other types are passed over.
    if (auto it = server.find("urls"); it != server.end()) {
      if (it->is_string()) urls.push_back(it->get<std::string>());
      if (it->is_array())
        for (const auto& u : *it)
          if (u.is_string()) urls.push_back(u.get<std::string>());
    }
    const auto user = server.find("username");
    for (const auto& url : urls) {
      // The prefix test accepts both turn: and turns: URLs and leaves out stun: ones.
      if (url.rfind("turn", 0) != 0) continue;
      log("ice " + url + " user " + (user != server.end() && user->is_string() ? user->get<std::string>() : ""));
    }
  }
}

EngineReport::EngineReport(const std::shared_ptr<SessionEngine>& engine) {
  // The engine is held weakly, so the report does not prolong its life. The listener also captures
  // this, so the report must stay at one address, which the deleted copy operations ensure.
  watch_ = engine->observe([this, weak = std::weak_ptr<SessionEngine>(engine)] {
    auto e = weak.lock();
    if (!e) return;
    // phase_ starts as idle, so an engine that is still idle prints no line, nor does a
    // notification that leaves the phase unchanged.
    if (e->phase() != phase_) {
      phase_ = e->phase();
      log("phase " + std::string(toName(phase_)) + (e->reason() ? " " + *e->reason() : ""));
    }
    if (e->stats().transport != transport_) {
      transport_ = e->stats().transport;
      log("transport " + std::string(toName(transport_)));
    }
  });
}

}  // namespace vx::test
