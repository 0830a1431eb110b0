// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/services/storage/config_dirs.h"

#include <cstdlib>

namespace vx {
namespace {

std::optional<std::string> baseFor(const char* xdgVar, const char* homeSuffix) {
  const char* xdg = std::getenv(xdgVar);
  if (xdg && *xdg) return std::string(xdg);
  // HOME counts when it is set at all, even empty (then the base is "/.config").
  const char* home = std::getenv("HOME");
  if (home) return std::string(home) + homeSuffix;
  return std::nullopt;
}

}  // namespace

std::string ConfigDirs::configBase() { return baseFor("XDG_CONFIG_HOME", "/.config").value_or("./.config"); }

std::optional<std::string> ConfigDirs::configBaseWithoutFallback() { return baseFor("XDG_CONFIG_HOME", "/.config"); }

std::string ConfigDirs::dataBase() { return baseFor("XDG_DATA_HOME", "/.local/share").value_or("./.local/share"); }

}  // namespace vx
