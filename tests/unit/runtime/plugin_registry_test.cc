// The plugin registry: facilities are found by their type, plugins register
// in order through short-lived registrars that carry the program's
// arguments and messenger.
#include "runtime/plugin_registry.h"

#include <gtest/gtest.h>

#include "runtime/command_line_deep_link_source.h"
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
      registrar->provide<DeepLinkSource>(std::make_shared<CommandLineDeepLinkSource>(registrar->arguments()));
  }
  EXPECT_EQ(registry.pluginNames(), (std::vector<std::string>{"deep_links", "screen_geometry", "window_manager"}));
  ASSERT_NE(registry.find<DeepLinkSource>(), nullptr);
  EXPECT_EQ(registry.find<DeepLinkSource>()->initialLink(), "vexel://123456789");
}

TEST(CommandLineDeepLinkSource, TakesTheFirstArgumentWithASchemeAsTheInitialLink) {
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
    CommandLineDeepLinkSource source(c.args);
    EXPECT_EQ(source.initialLink(), c.link) << (c.args.empty() ? "(none)" : c.args.front());
  }
}

}  // namespace
}  // namespace vx::rt
