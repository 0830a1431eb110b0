// SPDX-License-Identifier: GPL-3.0-or-later
// ConfigFile: vexel-server's configuration file. Each line is "KEY = VALUE"
// where KEY is the long name of a command-line flag (vexel-server --help)
// without its dashes; blank lines and lines starting with "#" are skipped.
// The file becomes the same arguments as the flags ("--KEY=VALUE"), placed
// before the command line's own, so every flag of the option table works in
// both forms, is checked by the same parser, and a flag typed on the command
// line wins over the file. A repeatable flag (stun, turn) may appear on
// several lines. It lets the service manager keep secrets (TLS key paths,
// TURN credentials) off the process list. Main thread.
#pragma once

#include <glib.h>

#include <string>
#include <vector>

namespace vx::server {

class ConfigFile {
 public:
  // The long name of the flag that names a configuration file.
  static constexpr char kFlag[] = "config";

  // The arguments the file at path stands for. entries is the option table
  // (ending with an entry whose long name is null): a switch without a value
  // is written "KEY = true" or "KEY = false". A value in double quotes keeps
  // its spaces. Throws std::invalid_argument naming the file and line (never
  // the value, which may be a secret) for an unreadable file, a line without
  // "=", an unknown key, a nested "config" or a switch that is neither true
  // nor false.
  static std::vector<std::string> arguments(const std::string& path, const GOptionEntry* entries);

  // argv (argc entries, argv[0] the program) with the arguments of every
  // "--config=FILE" or "--config FILE" inserted right after argv[0], in order.
  // The --config flags themselves stay for the option parser. Throws as
  // arguments() does, and for a --config without a file.
  static std::vector<std::string> expand(int argc, char** argv, const GOptionEntry* entries);
};

}  // namespace vx::server
