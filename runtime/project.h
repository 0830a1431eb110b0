// SPDX-License-Identifier: GPL-3.0-or-later
// Project: what the runtime needs to start the app: where libapp.so is and
// the arguments its entry point gets. By default the library is libapp.so in
// the program's library folder (libraryFolder()). Shared by the shell during
// activation and by the view, which keeps it alive. Main thread only.
#pragma once

#include <string>
#include <vector>

namespace vx::rt {

class Project {
 public:
  Project();

  // A NULL-terminated string vector (null means none), copied.
  void setEntrypointArguments(char** arguments);
  void setEntrypointArguments(std::vector<std::string> arguments) { arguments_ = std::move(arguments); }
  const std::vector<std::string>& entrypointArguments() const { return arguments_; }

  const std::string& appLibraryPath() const { return appLibrary_; }
  void setAppLibraryPath(std::string path) { appLibrary_ = std::move(path); }

 private:
  std::vector<std::string> arguments_;
  std::string appLibrary_;
};

}  // namespace vx::rt
