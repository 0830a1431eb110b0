// SPDX-License-Identifier: GPL-3.0-or-later
// ChildProcess: a program run as a child of a test, its standard output and
// error read line by line on the main loop and kept for later checks; with
// pipeInput set before start(), lines can be written to its standard input.
// Started again, it forgets the earlier run's output. Main thread only.
#pragma once

#include <gio/gio.h>

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/gobject_ptr.h"

namespace vx::test {

class ChildProcess {
 public:
  ChildProcess();
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Starts argv (argv[0] is the program's path) with this process's
  // environment plus `env` ("NAME", "value" pairs, replacing inherited
  // values); false when it cannot run (the reason is then the last line).
  bool start(const std::vector<std::string>& argv, const std::vector<std::pair<std::string, std::string>>& env = {});
  // Gives the child a pipe as standard input (otherwise it inherits ours).
  bool pipeInput = false;
  // Writes text and a newline to the child's standard input (pipeInput);
  // false when there is no such pipe or the write failed.
  bool writeLine(const std::string& text);
  // Runs the loop until a line starting with prefix arrives (also one that
  // arrived earlier) and gives it, or none when the output ends or the
  // limit passes first.
  std::optional<std::string> waitForLine(const std::string& prefix, std::chrono::milliseconds limit);
  // Sends signo and waits for the exit; the exit status (none: still
  // running after limit, then it is killed).
  std::optional<int> stop(int signo = 15, std::chrono::milliseconds limit = std::chrono::seconds(10));
  bool running() const;
  int pid() const;

  // Every line written so far (standard output and error, in order).
  const std::vector<std::string>& lines() const { return lines_; }
  bool outputContains(const std::string& needle) const;

 private:
  void readNextLine();
  static void onLine(GObject* source, GAsyncResult* result, gpointer data);
  static void onExited(GObject* source, GAsyncResult* result, gpointer data);

  GObjectPtr<GSubprocess> proc_;
  GObjectPtr<GDataInputStream> out_;
  std::vector<std::string> lines_;
  bool eof_ = false;
  bool exited_ = false;
  int exitStatus_ = -1;
  // Shared with pending GIO callbacks, which may finish after this object.
  struct Alive {
    ChildProcess* self;
    int pending = 0;
  };
  Alive* alive_;
};

}  // namespace vx::test
