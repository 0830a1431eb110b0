// SPDX-License-Identifier: GPL-3.0-or-later
// BusctlKeyringProbe: asks `busctl` for the "Locked" property of the login
// collection of org.freedesktop.secrets on the user bus. The command runs
// once per probe object (the answer is cached for the rest of the run; calls
// made while it runs share it), as an argument vector without a shell, with
// a 3-second limit after which it is killed. Main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/services/storage/keyring_probe.h"
#include "base/completer.h"

namespace vx {

class BusctlKeyringProbe : public KeyringProbe {
 public:
  // command: the program to run, looked up on PATH unless it holds a "/".
  explicit BusctlKeyringProbe(std::string command = "busctl") : command_(std::move(command)) {}
  ~BusctlKeyringProbe() override;
  BusctlKeyringProbe(const BusctlKeyringProbe&) = delete;
  BusctlKeyringProbe& operator=(const BusctlKeyringProbe&) = delete;

  Task<bool> unlocked() override;
  void dispose() override;

 private:
  struct Run;
  static Task<void> probe(std::string command, std::shared_ptr<Run> run, Completer<bool> answer);

  std::string command_;
  std::optional<Completer<bool>> answer_;
  std::shared_ptr<Run> run_;
};

}  // namespace vx
