// SPDX-License-Identifier: GPL-3.0-or-later
// The runtime view loading the real libapp.so from the build: the app's
// entry point runs on the main loop after its creator has finished (so the
// plugins registered meanwhile are there), puts its root view into the view
// and shows the window unless started with "--background".
#include "runtime/view.h"

#include <gtest/gtest.h>

#include "runtime/deep_link_source.h"
#include "runtime/screen_geometry.h"
#include "runtime/tray.h"
#include "runtime/window_manager.h"
#include "shell/generated_plugin_registrant.h"
#include "tests/support/loop.h"

namespace {

using vx::test::runLoopUntil;

class AppLoading : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no X display"; }

  // A window holding a view for the given arguments, its plugins registered
  // the way the shell does it.
  GtkWidget* start(std::vector<std::string> args, std::string library = VX_BIN_DIR "/lib/libapp.so") {
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    auto project = std::make_shared<vx::rt::Project>();
    project->setEntrypointArguments(std::move(args));
    project->setAppLibraryPath(std::move(library));
    view_ = vx_rt_view_new(project);
    gtk_widget_show(view_);
    gtk_container_add(GTK_CONTAINER(window_), view_);
    register_plugins(vx_rt_view_get_registry(VX_RT_VIEW(view_)).get());
    return view_;
  }
  void TearDown() override {
    if (window_) gtk_widget_destroy(window_);
    vx::test::runLoopFor(std::chrono::milliseconds(20));
  }
  VxRtAppState state() const { return vx_rt_view_get_app_state(VX_RT_VIEW(view_)); }
  // The name of the view's one child: the app's root view once it runs.
  std::string rootName() const {
    GList* children = gtk_container_get_children(GTK_CONTAINER(view_));
    std::string name;
    if (children && !children->next) name = gtk_widget_get_name(GTK_WIDGET(children->data));
    g_list_free(children);
    return name;
  }

  GtkWidget* window_ = nullptr;
  GtkWidget* view_ = nullptr;
};

TEST_F(AppLoading, RunsTheAppAfterActivationAndShowsItsRootViewInAShownWindow) {
  start({});
  // Nothing of the app has run yet: the creator still registers plugins.
  EXPECT_EQ(state(), VxRtAppState::Pending);
  EXPECT_EQ(rootName(), "");
  ASSERT_TRUE(runLoopUntil([&] { return state() != VxRtAppState::Pending; }));
  EXPECT_EQ(state(), VxRtAppState::Running);
  EXPECT_EQ(rootName(), "vexel-root");
  EXPECT_TRUE(gtk_widget_get_visible(window_)) << "the app shows the window through the facility";
  EXPECT_TRUE(gtk_widget_get_mapped(view_));
}

TEST_F(AppLoading, KeepsTheWindowHiddenWhenStartedForTheBackground) {
  start({"--background"});
  ASSERT_TRUE(runLoopUntil([&] { return state() != VxRtAppState::Pending; }));
  EXPECT_EQ(state(), VxRtAppState::Running);
  EXPECT_EQ(rootName(), "vexel-root");
  EXPECT_FALSE(gtk_widget_get_visible(window_));
}

TEST_F(AppLoading, ReportsAMissingLibraryAndRunsNothing) {
  start({}, VX_BIN_DIR "/lib/libnot-there.so");
  EXPECT_EQ(state(), VxRtAppState::Failed);
  vx::test::runLoopFor(std::chrono::milliseconds(50));
  EXPECT_EQ(rootName(), "");
  EXPECT_FALSE(gtk_widget_get_visible(window_));
}

TEST_F(AppLoading, RegistersThePluginsInOrderWithWorkingFacilities) {
  start({"--background", "vexel://123456789?pw=abc"});
  auto registry = vx_rt_view_get_registry(VX_RT_VIEW(view_));
  EXPECT_EQ(registry->pluginNames(),
            (std::vector<std::string>{"deep_links", "screen_geometry", "tray", "url_launcher", "window_manager"}));
  EXPECT_NE(registry->find<vx::rt::Tray>(), nullptr);

  auto links = registry->find<vx::rt::DeepLinkSource>();
  ASSERT_NE(links, nullptr);
  EXPECT_EQ(links->initialLink(), "vexel://123456789?pw=abc");

  auto screens = registry->find<vx::rt::ScreenGeometry>();
  ASSERT_NE(screens, nullptr);
  auto primary = screens->primaryDisplay();
  ASSERT_TRUE(primary.has_value());
  EXPECT_EQ(primary->bounds, (vx::rt::Rect{0, 0, 1920, 1080}));

  auto window = registry->find<vx::rt::WindowManager>();
  ASSERT_NE(window, nullptr);
  window->show(false);
  EXPECT_TRUE(gtk_widget_get_visible(window_)) << "the facility drives the view's own window";
}

}  // namespace
