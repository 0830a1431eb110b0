// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/coturn_process.h"

#include <glib.h>
#include <glib/gstdio.h>

#include <cstdlib>
#include <fstream>

#include "tests/support/loop.h"

namespace vx::test {

bool CoturnProcess::start(const std::string& ip, int port, const std::string& secret, const std::string& folder,
                          const std::vector<std::string>& prefix, std::chrono::milliseconds limit) {
  // The secret goes into a file readable by this user only, not onto a
  // command line that every process can read.
  const std::string config = folder + "/turnserver.conf";
  {
    // The inner block closes the stream, and so writes the file out, before turnserver reads it.
    std::ofstream out(config);
    out << "listening-ip=" << ip << "\nlistening-port=" << port << "\nrelay-ip=" << ip
        << "\nuse-auth-secret\nstatic-auth-secret=" << secret
        << "\nrealm=vexel.test\nno-tls\nno-dtls\nno-tcp-relay\nno-cli\nallow-loopback-peers\nfingerprint\n"
           "min-port=49152\nmax-port=65535\nlog-file=stdout\nsimple-log\n"
        << "userdb=" << folder << "/turndb\npidfile=" << folder << "/turn.pid\n";
  }
  g_chmod(config.c_str(), 0600);
  std::vector<std::string> argv = prefix;
  for (const char* a : {"/usr/bin/turnserver", "-c"}) argv.emplace_back(a);
  argv.push_back(config);
  if (!child_.start(argv)) return false;
  // coturn counts its relay servers once their listeners are open.
  return runLoopUntil([&] { return child_.outputContains("Total General servers") || !child_.running(); }, limit) &&
         child_.running();
}

std::string turnRun(const std::string& ip, int port, const std::string& user, const std::string& password,
                    const std::vector<std::string>& prefix) {
  const std::string portText = std::to_string(port);
  std::vector<std::string> args = prefix;
  // timeout ends a stuck client after 30 seconds, as g_spawn_sync() blocks until the command
  // exits.
  for (const std::string& a :
       {std::string("timeout"), std::string("30"), std::string("turnutils_uclient"), std::string("-u"), user,
        std::string("-w"), password, std::string("-n"), std::string("1"), std::string("-m"), std::string("1"),
        std::string("-y"), std::string("-p"), portText, ip})
    args.push_back(a);
  std::vector<gchar*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  gchar* out = nullptr;
  gchar* err = nullptr;
  // When the command cannot be spawned, both outputs stay null and the text is empty, which counts
  // as neither refused nor relayed.
  g_spawn_sync(nullptr, argv.data(), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, &out, &err, nullptr, nullptr);
  std::string text = std::string(out ? out : "") + (err ? err : "");
  g_free(out);
  g_free(err);
  return text;
}

bool turnRefused(const std::string& output) { return output.find("Cannot complete Allocation") != std::string::npos; }

bool turnRelayed(const std::string& output) {
  // The client's last tally counts the bytes that came back.
  const auto at = output.rfind("tot_recv_bytes ~ ");
  // 17 is the length of the searched label, so "tot_recv_bytes ~ 100" is read as 100; a tally of 0
  // is not a relayed run.
  return !turnRefused(output) && at != std::string::npos && std::atol(output.c_str() + at + 17) > 0;
}

}  // namespace vx::test
