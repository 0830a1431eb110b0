// SPDX-License-Identifier: GPL-3.0-or-later
// The shell with a session in its list, in English and French, light and
// dark, saved as screenshots for review (never compared); the test checks
// that the sidebar, its session row and the home page are laid out.
#include <gtest/gtest.h>

#include "app/ui/home/home_screen.h"
#include "tests/support/loop.h"
#include "tests/ui/shell_view/shell_view_rig.h"

namespace vx {
namespace {

using test::ControllerTestRig;

TEST(ShellScreenshots, TheShellRendersInBothLanguagesAndBrightnesses) {
  test::initGtk();
  test::ScopedReducedMotion reduced(true);  // final frames, no pulses in the pictures
  VxThemeManager theme;
  for (const char* lang : {"en", "fr"}) {
    for (bool dark : {false, true}) {
      SCOPED_TRACE(std::string(lang) + (dark ? " dark" : " light"));
      ScopedVirtualScheduler sched;
      theme.applyNow(dark);
      test::ShellViewRig v(*sched, 1100, 720, lang);
      Contact ann;
      ann.vxId = ControllerTestRig::kOtherPeerId;
      ann.name = "Ann";
      v.rig.run(v.c->account().saveContact(ann));
      v.rig.run(v.c->sessions().connectTo(ControllerTestRig::kPeerId, "pw"));
      v.rig.settle();
      auto* side = v.shell->sidebar();
      ASSERT_NE(side, nullptr);
      ASSERT_EQ(side->sessionItems().size(), 1u);
      EXPECT_TRUE(side->sessionItems()[0]->get_mapped());
      EXPECT_TRUE(side->statusLabel().get_mapped());
      EXPECT_TRUE(v.shell->page(AppShell::kHomePage)->get_mapped());
      test::runLoopFor(std::chrono::milliseconds(60));
      const auto path = test::saveScreenshot(v.window, std::string("shell_") + lang + (dark ? "_dark" : "_light"));
      EXPECT_TRUE(g_file_test(path.c_str(), G_FILE_TEST_EXISTS));
    }
  }
}

}  // namespace
}  // namespace vx
