// SPDX-License-Identifier: GPL-3.0-or-later
// VexelDevice: the real `vexel` program run as one device of a test: its own
// home, configuration and data folders (so two of them are two devices), an
// X display of its own and the test's vexel-server for signaling and the
// account service. Settings and a provisioning file can be put in place
// before the start, and the stored preferences read back. Main thread only.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/json.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

namespace vx::test {

class ServerProcess;

class VexelDevice {
 public:
  explicit VexelDevice(std::string name) : name_(std::move(name)) {}
  ~VexelDevice();

  // Before start(): stored settings (keys of the settings record, e.g.
  // {"locale": "en"}) and a provisioning file.
  void presetSettings(const Json& settings);
  void provision(const Json& content);

  // `env` adds to or replaces the device's variables (a Wayland session's).
  bool start(const ServerProcess& server, const std::string& display, const std::vector<std::string>& args = {},
             const std::vector<std::pair<std::string, std::string>>& env = {});
  void stop();
  bool running() const { return process_.running(); }

  ChildProcess& process() { return process_; }
  const TempDir& home() const { return home_; }
  // The stored preferences (the program writes them as it goes); an empty
  // object before the first write.
  Json preferences() const;
  // A stored preference holding JSON text (such as "vx.history"), parsed;
  // none when absent.
  std::optional<Json> preference(const std::string& key) const;

 private:
  std::string dataFile() const { return home_.file("data/vexel/preferences.json"); }

  std::string name_;
  TempDir home_;
  ChildProcess process_;
};

}  // namespace vx::test
