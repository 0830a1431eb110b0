// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/blocking_call.h"

#include <gio/gio.h>

#include <exception>

#include "base/completer.h"

namespace vx::detail {
namespace {

struct Job {
  std::function<void()> work;  // runs on the worker
  std::exception_ptr error;    // written by the worker, read on the main loop
  Completer<void> done;        // main thread only
};

void runJob(GTask* task, gpointer, gpointer taskData, GCancellable*) {
  auto* job = static_cast<Job*>(taskData);
  try {
    job->work();
  } catch (...) {
    job->error = std::current_exception();
  }
  g_task_return_boolean(task, TRUE);
}

// Back on the main loop (the context that was current when the job began).
void jobFinished(GObject*, GAsyncResult*, gpointer data) {
  auto* job = static_cast<Job*>(data);
  if (job->error) {
    job->done.completeError(job->error);
  } else {
    job->done.complete();
  }
  delete job;
}

}  // namespace

Completer<void> startOnWorker(std::function<void()> work) {
  auto* job = new Job{std::move(work), nullptr, {}};
  Completer<void> done = job->done;
  GTask* task = g_task_new(nullptr, nullptr, &jobFinished, job);
  g_task_set_task_data(task, job, nullptr);
  g_task_run_in_thread(task, &runJob);
  g_object_unref(task);  // the running task holds its own reference
  return done;
}

}  // namespace vx::detail
