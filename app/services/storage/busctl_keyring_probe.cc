// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/services/storage/busctl_keyring_probe.h"

#include <gio/gio.h>

#include <chrono>

namespace vx {
namespace {

constexpr Duration kProbeLimit = std::chrono::seconds(3);

struct GObjectDeleter {
  void operator()(gpointer p) const { g_object_unref(p); }
};

std::string trimmed(const std::string& s) {
  const char* ws = " \t\r\n\v\f";
  auto first = s.find_first_not_of(ws);
  if (first == std::string::npos) return "";
  auto last = s.find_last_not_of(ws);
  return s.substr(first, last - first + 1);
}

// Standard output of a run that exited with status 0; none otherwise.
using Output = std::optional<std::string>;

// Owns `data`, the heap completer made in probe(), and deletes it on each path. Cancellation
// arrives here as a failed finish, so it yields no output.
void communicated(GObject* source, GAsyncResult* res, gpointer data) {
  auto* out = static_cast<Completer<Output>*>(data);
  auto* proc = G_SUBPROCESS(source);
  gchar* stdoutText = nullptr;
  GError* error = nullptr;
  if (!g_subprocess_communicate_utf8_finish(proc, res, &stdoutText, nullptr, &error)) {
    g_error_free(error);
    out->complete(Output());
  } else if (g_subprocess_get_if_exited(proc) && g_subprocess_get_exit_status(proc) == 0) {
    out->complete(Output(stdoutText ? stdoutText : ""));
  } else {
    out->complete(Output());
  }
  g_free(stdoutText);
  delete out;
}

}  // namespace

struct BusctlKeyringProbe::Run {
  std::unique_ptr<GCancellable, GObjectDeleter> cancellable{g_cancellable_new()};
  std::unique_ptr<GSubprocess, GObjectDeleter> process;

  // Cancelling only ends the wait for output; the child has to be killed separately. `process` is
  // null until the spawn succeeds.
  void stop() {
    g_cancellable_cancel(cancellable.get());
    if (process) g_subprocess_force_exit(process.get());
  }
};

BusctlKeyringProbe::~BusctlKeyringProbe() { dispose(); }

// Completes nothing itself: the cancelled read makes probe() answer false to callers still
// waiting.
void BusctlKeyringProbe::dispose() {
  if (run_) run_->stop();
}

Task<bool> BusctlKeyringProbe::unlocked() {
  if (!answer_) {
    answer_.emplace();
    run_ = std::make_shared<Run>();
    // Eager: it runs on by itself and completes answer_ whatever happens.
    Task<void> running = probe(command_, run_, *answer_);
  }
  Completer<bool> answer = *answer_;
  co_return co_await answer;
}

Task<void> BusctlKeyringProbe::probe(std::string command, std::shared_ptr<Run> run, Completer<bool> answer) {
  const gchar* argv[] = {command.c_str(),
                         "--user",
                         "get-property",
                         "org.freedesktop.secrets",
                         "/org/freedesktop/secrets/collection/login",
                         "org.freedesktop.Secret.Collection",
                         "Locked",
                         nullptr};
  GError* error = nullptr;
  GSubprocess* process = g_subprocess_newv(
      argv, GSubprocessFlags(G_SUBPROCESS_FLAGS_STDOUT_PIPE | G_SUBPROCESS_FLAGS_STDERR_SILENCE), &error);
  if (!process) {
    // Not installed or not runnable: the keyring counts as locked.
    g_error_free(error);
    answer.complete(false);
    co_return;
  }
  run->process.reset(process);
  Completer<Output> output;
  // The callback gets its own heap copy because it can run after the time limit, when this
  // coroutine's local is gone.
  g_subprocess_communicate_utf8_async(process, nullptr, run->cancellable.get(), &communicated,
                                      new Completer<Output>(output));
  bool unlocked = false;
  try {
    Output text = co_await output.future(kProbeLimit);
    // "b false\n" trims to "b false", so Locked is false and the answer true; "b true" gives
    // false.
    unlocked = text && trimmed(*text) == "b false";
  } catch (const std::exception&) {
    run->stop();  // time limit: do not leave the command running
  }
  answer.complete(unlocked);
}

}  // namespace vx
