// SPDX-License-Identifier: GPL-3.0-or-later
// The application object in this process: it keeps the arguments after the
// program name verbatim, builds a 1280x720 "Vexel" window (plain title: no
// window manager runs on the test display) holding the runtime view, and
// installs both native channels after the plugins. The app library is not
// beside this test program, so the view reports it missing; the real
// loading path is covered by the app loading and program tests.
#include "shell/my_application.h"

#include <gtest/gtest.h>

#include "shell/app_channel.h"
#include "tests/ui/shell/application_runner.h"

namespace {

using vx::test::Call;
using vx::test::RunApplication;

TEST(MyApplication, KeepsTheArgumentsAfterTheProgramNameVerbatim) {
  const std::vector<std::vector<std::string>> cases = {
      {}, {"--background"}, {"a b", "", "vexel://123456789", "--background"}};
  for (const auto& args : cases) {
    bool inspected = false;
    int status = RunApplication(
        {args,
         [&](GtkWindow*, VxRtView* view) { EXPECT_EQ(vx_rt_view_get_project(view).entrypointArguments(), args); }},
        &inspected);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(inspected);
  }
}

// "--version" is answered on the command line (the printed text is checked
// on the installed program): no registration, no window, status 0.
TEST(MyApplication, AnswersVersionWithoutRegisteringOrAWindow) {
  g_autoptr(MyApplication) app = my_application_new();
  char name[] = "vexel";
  char background[] = "--background";
  char version[] = "--version";
  char* argv[] = {name, background, version, nullptr};
  // Should the switch reach the app instead, the run would go on: end it.
  const guint guard = g_timeout_add_seconds(
      10,
      [](gpointer a) -> gboolean {
        g_application_quit(G_APPLICATION(a));
        return G_SOURCE_REMOVE;
      },
      app);
  EXPECT_EQ(g_application_run(G_APPLICATION(app), 3, argv), 0);
  if (GSource* s = g_main_context_find_source_by_id(nullptr, guard)) g_source_destroy(s);
  EXPECT_FALSE(g_application_get_is_registered(G_APPLICATION(app)));
  EXPECT_EQ(gtk_application_get_windows(GTK_APPLICATION(app)), nullptr);
}

TEST(MyApplication, BuildsTheWindowWithTheViewPluginsAndBothChannels) {
  bool inspected = false;
  RunApplication(
      {{},
       [](GtkWindow* window, VxRtView* view) {
         EXPECT_STREQ(gtk_window_get_title(window), "Vexel");
         EXPECT_EQ(gtk_window_get_titlebar(window), nullptr);
         EXPECT_STREQ(gtk_window_get_icon_name(window), "vexel");
         int width = 0;
         int height = 0;
         gtk_window_get_default_size(window, &width, &height);
         EXPECT_EQ(width, 1280);
         EXPECT_EQ(height, 720);
         EXPECT_TRUE(gtk_widget_get_visible(GTK_WIDGET(window)));
         EXPECT_EQ(gtk_window_get_focus(window), GTK_WIDGET(view));

         auto registry = vx_rt_view_get_registry(view);
         EXPECT_EQ(registry->pluginNames(), (std::vector<std::string>{"deep_links", "screen_geometry", "tray",
                                                                      "url_launcher", "window_manager"}));
         auto messenger = vx_rt_view_get_messenger(view);
         EXPECT_EQ(Call(*messenger, kAppChannelName, "setDockVisible").kind, vx::rt::MethodResult::Kind::Success);
         // The input channel answers (not-implemented for an unknown
         // method) instead of "no handler".
         EXPECT_EQ(Call(*messenger, "com.vexel/input", "noSuchMethod").kind,
                   vx::rt::MethodResult::Kind::NotImplemented);
         EXPECT_EQ(Call(*messenger, "com.vexel/other", "x").kind, vx::rt::MethodResult::Kind::NoHandler);
       }},
      &inspected);
  EXPECT_TRUE(inspected);
}

TEST(MyApplication, LeavesTheWindowUnmappedWhenStartedForTheBackground) {
  bool inspected = false;
  RunApplication({{"--background"},
                  [](GtkWindow* window, VxRtView*) {
                    EXPECT_FALSE(gtk_widget_get_visible(GTK_WIDGET(window)));
                    EXPECT_FALSE(gtk_widget_get_mapped(GTK_WIDGET(window)));
                  }},
                 &inspected);
  EXPECT_TRUE(inspected);
}

}  // namespace
