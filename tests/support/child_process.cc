// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/child_process.h"

#include <csignal>
#include <cstdlib>

#include "tests/support/loop.h"

namespace vx::test {

ChildProcess::ChildProcess() : alive_(new Alive{this}) {}

ChildProcess::~ChildProcess() {
  // stop() runs the main loop, so callbacks still use this object here; self may be cleared only
  // after it returns.
  if (running()) stop(SIGKILL, std::chrono::seconds(5));
  // Callbacks still pending see self == nullptr; the last one frees alive_.
  alive_->self = nullptr;
  if (alive_->pending == 0) delete alive_;
}

bool ChildProcess::start(const std::vector<std::string>& args,
                         const std::vector<std::pair<std::string, std::string>>& env) {
  std::vector<const char*> argv;
  for (const auto& a : args) argv.push_back(a.c_str());
  argv.push_back(nullptr);
  lines_.clear();
  GError* err = nullptr;
  auto launcher = GObjectPtr<GSubprocessLauncher>::adopt(g_subprocess_launcher_new(
      GSubprocessFlags(G_SUBPROCESS_FLAGS_STDOUT_PIPE | G_SUBPROCESS_FLAGS_STDERR_MERGE |
                       (pipeInput ? G_SUBPROCESS_FLAGS_STDIN_PIPE : G_SUBPROCESS_FLAGS_NONE))));
  for (const auto& [name, value] : env) g_subprocess_launcher_setenv(launcher.get(), name.c_str(), value.c_str(), TRUE);
  GSubprocess* p = g_subprocess_launcher_spawnv(launcher.get(), argv.data(), &err);
  if (!p) {
    lines_.push_back(std::string("spawn failed: ") + (err ? err->message : "?"));
    g_clear_error(&err);
    return false;
  }
  proc_ = GObjectPtr<GSubprocess>::adopt(p);
  exited_ = false;
  eof_ = false;
  out_ = GObjectPtr<GDataInputStream>::adopt(g_data_input_stream_new(g_subprocess_get_stdout_pipe(p)));
  // out_ must be set before the first read. The read and the exit wait each add one to pending, as
  // each callback takes one off.
  readNextLine();
  ++alive_->pending;
  g_subprocess_wait_async(p, nullptr, &ChildProcess::onExited, alive_);
  return true;
}

std::optional<std::string> ChildProcess::waitForLine(const std::string& prefix, std::chrono::milliseconds limit) {
  std::optional<std::string> found;
  auto seen = [&] {
    for (const auto& l : lines_)
      if (l.rfind(prefix, 0) == 0) {
        found = l;
        return true;
      }
    // The end of the output also ends the wait. Kept lines are searched first, so a match that
    // came before the end still counts.
    return eof_;
  };
  runLoopUntil(seen, limit);
  return found;
}

void ChildProcess::readNextLine() {
  ++alive_->pending;
  g_data_input_stream_read_line_async(out_.get(), G_PRIORITY_DEFAULT, nullptr, &ChildProcess::onLine, alive_);
}

void ChildProcess::onLine(GObject* source, GAsyncResult* result, gpointer data) {
  auto* alive = static_cast<Alive*>(data);
  gsize len = 0;
  GError* err = nullptr;
  char* line = g_data_input_stream_read_line_finish(G_DATA_INPUT_STREAM(source), result, &len, &err);
  g_clear_error(&err);
  ChildProcess* self = alive->self;
  // With self still set, alive stays for the destructor to free, even when pending reaches 0.
  if (--alive->pending == 0 && !self) delete alive;
  // A read of an earlier run's output (the process was started again).
  if (!self || G_OBJECT(self->out_.get()) != source) {
    g_free(line);
    return;
  }
  // A null line means the end of the output or a failed read; both end the chain, as no further
  // read is asked for.
  if (!line) {
    self->eof_ = true;
    return;
  }
  self->lines_.emplace_back(line, len);
  g_free(line);
  self->readNextLine();
}

std::optional<int> ChildProcess::stop(int signo, std::chrono::milliseconds limit) {
  if (!proc_) return std::nullopt;
  if (!exited_) {
    g_subprocess_send_signal(proc_.get(), signo);
    if (!runLoopUntil([this] { return exited_; }, limit)) {
      // Past the limit the answer is none even when this kill works; the extra wait lets
      // onExited() record the exit.
      g_subprocess_force_exit(proc_.get());
      runLoopUntil([this] { return exited_; }, std::chrono::seconds(5));
      return std::nullopt;
    }
    // Let the last output lines arrive.
    runLoopUntil([this] { return eof_; }, std::chrono::seconds(2));
  }
  return exitStatus_;
}

void ChildProcess::onExited(GObject* source, GAsyncResult* result, gpointer data) {
  auto* alive = static_cast<Alive*>(data);
  g_subprocess_wait_finish(G_SUBPROCESS(source), result, nullptr);
  ChildProcess* self = alive->self;
  if (--alive->pending == 0 && !self) delete alive;
  // The pending wait holds a reference to its source, so an earlier run's process cannot share an
  // address with proc_. Its late exit is dropped here and leaves the new run's flags alone.
  if (!self || G_OBJECT(self->proc_.get()) != source) return;
  auto* p = G_SUBPROCESS(source);
  self->exited_ = true;
  // Death by a signal is reported the way shells do: SIGTERM, number 15, gives 143.
  self->exitStatus_ =
      g_subprocess_get_if_exited(p) ? g_subprocess_get_exit_status(p) : 128 + g_subprocess_get_term_sig(p);
}

bool ChildProcess::writeLine(const std::string& text) {
  GOutputStream* in = proc_ ? g_subprocess_get_stdin_pipe(proc_.get()) : nullptr;
  if (!in || exited_) return false;
  const std::string line = text + "\n";
  return g_output_stream_write_all(in, line.data(), line.size(), nullptr, nullptr, nullptr) &&
         g_output_stream_flush(in, nullptr, nullptr);
}

bool ChildProcess::running() const { return proc_ && !exited_; }

int ChildProcess::pid() const {
  if (!proc_) return 0;
  const char* id = g_subprocess_get_identifier(proc_.get());
  return id ? std::atoi(id) : 0;
}

bool ChildProcess::outputContains(const std::string& needle) const {
  for (const auto& l : lines_)
    if (l.find(needle) != std::string::npos) return true;
  return false;
}

}  // namespace vx::test
