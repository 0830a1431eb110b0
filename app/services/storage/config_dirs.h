// SPDX-License-Identifier: GPL-3.0-or-later
// ConfigDirs: where the application keeps its per-user files, derived from
// the environment each time it is asked (tests and second instances change
// XDG_CONFIG_HOME / XDG_DATA_HOME / HOME between runs). Pure functions; any
// thread.
#pragma once

#include <optional>
#include <string>

namespace vx {

class ConfigDirs {
 public:
  // XDG_CONFIG_HOME when set and not empty, else $HOME/.config, else ./.config.
  static std::string configBase();
  // Same as configBase(), but none when neither XDG_CONFIG_HOME nor HOME is
  // set: the provisioning file is only looked for in a real user directory.
  static std::optional<std::string> configBaseWithoutFallback();
  // XDG_DATA_HOME when set and not empty, else $HOME/.local/share, else
  // ./.local/share.
  static std::string dataBase();
};

}  // namespace vx
