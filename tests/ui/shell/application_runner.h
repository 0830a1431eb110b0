// SPDX-License-Identifier: GPL-3.0-or-later
// Runs a MyApplication in this process on an argument list and inspects its
// window once the runtime view has tried to start the app; the window is
// then closed, which ends the run. Shared by the shell's in-process tests.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "runtime/messenger.h"
#include "runtime/view.h"
#include "shell/my_application.h"

namespace vx::test {

struct Run {
  std::vector<std::string> args;
  std::function<void(GtkWindow*, VxRtView*)> inspect;
};

// Runs the application on argv; once the window exists and the view's start
// has happened, inspect() runs and the window is closed, ending the run.
inline int RunApplication(const Run& run, bool* inspected) {
  g_autoptr(MyApplication) app = my_application_new();
  std::vector<std::string> storage{"vexel"};
  storage.insert(storage.end(), run.args.begin(), run.args.end());
  std::vector<char*> argv;
  for (auto& s : storage) argv.push_back(s.data());
  argv.push_back(nullptr);

  struct Poll {
    GtkApplication* app;
    const Run* run;
    bool* inspected;
    int ticks = 0;
    guint source = 0;
  } poll{GTK_APPLICATION(app), &run, inspected};
  poll.source = g_timeout_add(
      10,
      [](gpointer data) -> gboolean {
        auto* p = static_cast<Poll*>(data);
        if (++p->ticks > 1000) {  // a hang fails the test instead of blocking it
          g_application_quit(G_APPLICATION(p->app));
          p->source = 0;
          return G_SOURCE_REMOVE;
        }
        GList* windows = gtk_application_get_windows(p->app);
        if (!windows) return G_SOURCE_CONTINUE;
        auto* window = GTK_WINDOW(windows->data);
        auto* view = VX_RT_VIEW(gtk_bin_get_child(GTK_BIN(window)));
        if (vx_rt_view_get_app_state(view) == VxRtAppState::Pending) return G_SOURCE_CONTINUE;
        p->run->inspect(window, view);
        *p->inspected = true;
        gtk_widget_destroy(GTK_WIDGET(window));
        p->source = 0;
        return G_SOURCE_REMOVE;
      },
      &poll);
  int status = g_application_run(G_APPLICATION(app), static_cast<int>(argv.size() - 1), argv.data());
  if (poll.source) g_source_remove(poll.source);
  return status;
}
inline vx::rt::MethodResult Call(vx::rt::Messenger& messenger, const char* channel, const char* method) {
  std::optional<vx::rt::MethodResult> answer;
  messenger.invokeMethod(channel, method, vx::rt::Value(), [&](vx::rt::MethodResult r) { answer = std::move(r); });
  while (!answer) g_main_context_iteration(nullptr, TRUE);
  return *answer;
}

}  // namespace vx::test
