// SPDX-License-Identifier: GPL-3.0-or-later
// The benchmarks' command-line options: "--name=value" and "--name".
#pragma once

#include <cstring>
#include <string>

namespace vx::bench {

inline std::string option(int argc, char** argv, const std::string& name, const std::string& fallback = {}) {
  const std::string prefix = "--" + name + "=";
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], prefix.c_str(), prefix.size()) == 0) return argv[i] + prefix.size();
  return fallback;
}

inline bool flag(int argc, char** argv, const std::string& name) {
  for (int i = 1; i < argc; ++i)
    if (argv[i] == "--" + name) return true;
  return false;
}

}  // namespace vx::bench
