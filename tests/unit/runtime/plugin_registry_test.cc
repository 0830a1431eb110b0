// SPDX-License-Identifier: GPL-3.0-or-later
// The plugin registry: facilities are found by their type, plugins register
// in order through short-lived registrars that carry the program's
// arguments and messenger.
#include "runtime/plugin_registry.h"

#include <gtest/gtest.h>

#include "runtime/application_deep_link_source.h"
#include "runtime/main_loop_messenger.h"
#include "runtime/plugin_registrar.h"
#include "tests/support/fake_screen_geometry.h"
#include "tests/support/fake_window_manager.h"

namespace vx::rt {
namespace {

TEST(PluginRegistry, FindsEachFacilityByItsTypeAndNothingForAMissingOne) {
  PluginRegistry registry(nullptr, std::make_shared<MainLoopMessenger>(), {});
  auto window = std::make_shared<test::FakeWindowManager>();
  auto screens = std::make_shared<test::FakeScreenGeometry>();
  registry.provide<WindowManager>(window);
  registry.provide<ScreenGeometry>(screens);

  EXPECT_EQ(registry.find<WindowManager>(), window);
  EXPECT_EQ(registry.find<ScreenGeometry>(), screens);
  EXPECT_EQ(registry.find<DeepLinkSource>(), nullptr);
}

TEST(PluginRegistry, RecordsPluginsInRegistrationOrderAndHandsThemTheProgramsContext) {
  auto messenger = std::make_shared<MainLoopMessenger>();
  PluginRegistry registry(nullptr, messenger, {"--background", "vexel://123456789"});
  for (const char* name : {"deep_links", "screen_geometry", "window_manager"}) {
    auto registrar = registry.registrarForPlugin(name);
    EXPECT_EQ(registrar->pluginName(), name);
    EXPECT_EQ(registrar->messenger(), messenger);
    EXPECT_EQ(registrar->arguments(), (std::vector<std::string>{"--background", "vexel://123456789"}));
    EXPECT_EQ(registrar->window(), nullptr);  // no view, no window
    if (std::string(name) == "deep_links")
      registrar->provide<DeepLinkSource>(std::make_shared<ApplicationDeepLinkSource>(registrar->arguments()));
  }
  EXPECT_EQ(registry.pluginNames(), (std::vector<std::string>{"deep_links", "screen_geometry", "window_manager"}));
  ASSERT_NE(registry.find<DeepLinkSource>(), nullptr);
  EXPECT_EQ(registry.find<DeepLinkSource>()->initialLink(), "vexel://123456789");
}

TEST(ApplicationDeepLinkSource, TakesTheFirstArgumentWithASchemeAsTheInitialLink) {
  struct Case {
    std::vector<std::string> args;
    std::optional<std::string> link;
  };
  const Case cases[] = {
      {{}, std::nullopt},
      {{"--background"}, std::nullopt},
      {{"/home/user/file.txt", "relative/path"}, std::nullopt},
      {{"--background", "vexel://123-456-789?pw=x", "tolvane://1"}, "vexel://123-456-789?pw=x"},
      {{"https://example.org/c/123456789"}, "https://example.org/c/123456789"},
      {{"vexel:123456789"}, "vexel:123456789"},
  };
  for (const auto& c : cases) {
    ApplicationDeepLinkSource source(c.args);
    EXPECT_EQ(source.initialLink(), c.link) << (c.args.empty() ? "(none)" : c.args.front());
  }
}

// Links opened while the program runs reach it as the application's "open":
// each is passed on verbatim (the query included), and those that arrive
// before anyone listens wait for the first listener.
TEST(ApplicationDeepLinkSource, PassesOnTheApplicationsOpenedLinksAndKeepsEarlyOnesForTheFirstListener) {
  GApplication* app =
      g_application_new("com.vexel.test.deeplinks",
                        static_cast<GApplicationFlags>(G_APPLICATION_HANDLES_OPEN | G_APPLICATION_NON_UNIQUE));
  ASSERT_TRUE(g_application_register(app, nullptr, nullptr));
  // The program's own handler: without one GIO warns about every "open".
  g_signal_connect(app, "open", G_CALLBACK(+[](GApplication*, GFile**, gint, gchar*, gpointer) {}), nullptr);
  auto open = [&](const char* uri) {
    GFile* file = g_file_new_for_uri(uri);
    g_application_open(app, &file, 1, "");
    g_object_unref(file);
  };
  std::vector<std::string> got;
  {
    ApplicationDeepLinkSource source({"--background"}, app);
    EXPECT_EQ(source.initialLink(), std::nullopt);
    open("vexel://123456782?pw=ab%20c&link=1");
    EXPECT_TRUE(got.empty());
    auto first = source.listen([&](const std::string& link) { got.push_back(link); }, nullptr);
    ASSERT_EQ(got, (std::vector<std::string>{"vexel://123456782?pw=ab%20c&link=1"}));
    open("tolvane:123456782");
    auto second = source.listen([&](const std::string& link) { got.push_back("second " + link); }, nullptr);
    open("https://vexel.app/c/123456782");
    EXPECT_EQ(got, (std::vector<std::string>{"vexel://123456782?pw=ab%20c&link=1", "tolvane:123456782",
                                             "https://vexel.app/c/123456782", "second https://vexel.app/c/123456782"}));
  }
  // The source is gone: a later "open" reaches nobody and harms nothing.
  open("vexel://123456782");
  EXPECT_EQ(got.size(), 4u);
  g_object_unref(app);
}

}  // namespace
}  // namespace vx::rt
