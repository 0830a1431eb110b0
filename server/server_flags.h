// SPDX-License-Identifier: GPL-3.0-or-later
// ServerFlags: the command line of vexel-server (GLib option parsing), and
// the parsers of its structured values. --help lists every flag. Main thread.
#pragma once

#include <string>

#include "server/server_config.h"

namespace vx::server {

class ServerFlags {
 public:
  // Parses the flags of argv, after those of every --config=FILE (see
  // ConfigFile), leaving argv as it was. Throws std::invalid_argument with a
  // readable message for a malformed or unknown flag or an unreadable
  // configuration file. --help prints the help text and --version the
  // version ("vexel-server VERSION"); both then exit with status 0.
  static ServerConfig parse(int& argc, char**& argv);

  // "host:port", "[v6-host]:port" or ":port" (loopback host). Throws
  // std::invalid_argument.
  static void parseListen(const std::string& text, std::string& host, int& port);
  // "stun:host[:port]" (or "stuns:"). Throws std::invalid_argument.
  static IceServerEntry parseStun(const std::string& text);
  // "turn:host[:port][?transport=udp|tcp]" (or "turns:"), optionally
  // preceded by "USER:PASSWORD@". Throws std::invalid_argument.
  static IceServerEntry parseTurn(const std::string& text);
};

}  // namespace vx::server
