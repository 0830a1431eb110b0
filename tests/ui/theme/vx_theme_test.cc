// SPDX-License-Identifier: GPL-3.0-or-later
// The generated theme: one colour table, a style sheet GTK parses without
// error for both brightnesses, its rules reaching real widgets, the theme
// mode, and the animated light/dark switch on the scheduler's clock.
#include "app/theme/vx_theme.h"

#include <gtest/gtest.h>
#include <gtkmm/box.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include <set>

#include "app/theme/vx_colors.h"
#include "app/theme/vx_theme_manager.h"
#include "app/theme/vx_typography.h"
#include "app/ui/shell/shell_style.h"
#include "base/virtual_scheduler.h"
#include "tests/ui/ui_test_env.h"

namespace vx {
namespace {

using std::chrono::milliseconds;

// GTK is initialised once, before the first test of the suite, because style contexts, CSS
// providers and widgets all need it.
class VxThemeTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { test::initGtk(); }
};

// Reads a colour as the widget resolves it after the cascade. "color" has its own getter and is
// read in the widget's current state; other properties go through the generic getter in the normal
// state. The property must hold a boxed GdkRGBA, because the cast below does not check the type.
Gdk::RGBA styleColour(Gtk::Widget& w, const char* property) {
  Gdk::RGBA colour;
  if (std::string(property) == "color") return w.get_style_context()->get_color(w.get_state_flags());
  GValue value = G_VALUE_INIT;
  gtk_style_context_get_property(w.get_style_context()->gobj(), property, GTK_STATE_FLAG_NORMAL, &value);
  // The second argument makes the wrapper take a copy. Without it the wrapper would own the boxed
  // colour, and g_value_unset would free the same memory again.
  colour = Glib::wrap(static_cast<GdkRGBA*>(g_value_get_boxed(&value)), true);
  g_value_unset(&value);
  return colour;
}

::testing::AssertionResult sameColour(const Gdk::RGBA& a, const VxColor& b) {
  // One step of an 8-bit channel is 1/255, about 0.0039, so 0.003 absorbs rounding but still tells
  // two neighbouring channel values apart.
  auto near = [](double x, double y) { return std::abs(x - y) < 0.003; };
  if (near(a.get_red(), b.r) && near(a.get_green(), b.g) && near(a.get_blue(), b.b) && near(a.get_alpha(), b.a))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << a.to_string() << " vs " << b.css();
}

TEST_F(VxThemeTest, ColourTableHasUniqueNamesAndTheSemanticRolesOfBothPalettes) {
  std::set<std::string_view> names;
  for (const auto& e : VxColors::table()) {
    // insert() reports false for a name already in the set, which is how a duplicate shows up.
    EXPECT_TRUE(names.insert(e.name).second) << e.name;
    // Only entries marked semantic may differ between the brightnesses; a fixed colour must carry
    // the same value in both columns.
    if (!e.semantic) EXPECT_EQ(e.light, e.dark) << e.name;
  }
  EXPECT_EQ(VxColors::named("vx_surface", false), VxSemantic::light().surface);
  EXPECT_EQ(VxColors::named("vx_surface", true), VxSemantic::dark().surface);
  EXPECT_EQ(VxColors::named("vx_text_muted", true).css(), "#9AA8C4");
  EXPECT_EQ(VxColors::named("vx_background", false).css(), "#F4F7FC");
  EXPECT_EQ(VxColors::named("vx_brand_blue", true).css(), "#0B57D0");
  // An unknown name throws instead of falling back to some colour, so a misspelt role cannot pass
  // unnoticed.
  EXPECT_THROW(VxColors::named("vx_nope", false), std::out_of_range);
  // An opaque colour prints as #RRGGBB, as above; with an alpha below one it becomes rgba() with
  // decimal channels and three decimals of alpha.
  EXPECT_EQ(VxColors::navy.withAlpha(0.45).css(), "rgba(10,42,94,0.450)");
}

TEST_F(VxThemeTest, SemanticPaletteInterpolatesRoleByRole) {
  const auto mid = VxSemantic::lerp(VxSemantic::light(), VxSemantic::dark(), 0.5);
  // 0xF4 is 244 and 0x0D is 13, so the middle is 128.5 / 255, about 0.504. The tight tolerance
  // also shows that a blended channel is not rounded to a whole 8-bit step.
  EXPECT_NEAR(mid.background.r, (0xF4 + 0x0D) / 2.0 / 255.0, 1e-9);
  EXPECT_NEAR(mid.text.b, (0x3A + 0xF8) / 2.0 / 255.0, 1e-9);
  EXPECT_EQ(VxSemantic::lerp(VxSemantic::light(), VxSemantic::dark(), 0), VxSemantic::light());
  // A position past the end is clamped: 1.7 gives exactly the dark palette, not a colour
  // extrapolated beyond it.
  EXPECT_EQ(VxSemantic::lerp(VxSemantic::light(), VxSemantic::dark(), 1.7), VxSemantic::dark());
}

TEST_F(VxThemeTest, StyleSheetParsesWithoutErrorInBothBrightnesses) {
  for (const auto& theme : {VxTheme::light(), VxTheme::dark()}) {
    auto provider = Gtk::CssProvider::create();
    std::vector<std::string> errors;
    // GTK reports each syntax error through this signal, so the handler gathers them all with
    // their place. Section lines count from zero, hence the + 1.
    provider->signal_parsing_error().connect(
        [&](const Glib::RefPtr<const Gtk::CssSection>& section, const Glib::Error& e) {
          errors.push_back(std::to_string(section->get_start_line() + 1) + ": " + std::string(e.what()));
        });
    EXPECT_NO_THROW(provider->load_from_data(theme.css()));
    // The message is only evaluated when the check fails, that is when the list has an entry, so
    // front() is never called on an empty vector.
    EXPECT_TRUE(errors.empty()) << errors.front();
    // Each typography role needs a rule of its own. The space after the class name stops a longer
    // class from matching: ".vx-body " is not found inside ".vx-body-small ".
    for (const auto& role : VxTypography::scale())
      EXPECT_NE(theme.css().find("." + std::string(role.cssClass) + " "), std::string::npos) << role.cssClass;
  }
}

TEST_F(VxThemeTest, ThemeModeChoosesTheBrightness) {
  struct Case {
    const char* mode;
    bool systemDark;
    bool dark;
  };
  // The explicit modes override the desktop and "system" follows it. The last two rows pin the odd
  // input: "Dark" with a capital does not force dark on a light desktop, and an empty mode on a
  // dark desktop gives dark.
  const Case cases[] = {{"light", true, false},   {"dark", false, true},  {"system", true, true},
                        {"system", false, false}, {"Dark", false, false}, {"", true, true}};
  for (const auto& c : cases) EXPECT_EQ(VxTheme::resolveDark(c.mode, c.systemDark), c.dark) << c.mode;
}

TEST_F(VxThemeTest, AppliedThemeReachesWidgetsAndSwitchesBrightness) {
  VxThemeManager manager;
  // applyNow sets the palette without an animation, so the colours can be compared straight away
  // with no clock to drive.
  manager.applyNow(false);
  Gtk::Window window;
  Gtk::Label card("card");
  card.get_style_context()->add_class("vx-card");
  Gtk::Label muted("muted");
  muted.get_style_context()->add_class("vx-body-small");
  Gtk::Box box;
  box.pack_start(card);
  box.pack_start(muted);
  window.add(box);
  window.show_all();
  EXPECT_TRUE(sameColour(styleColour(card, "background-color"), VxSemantic::light().surface));
  EXPECT_TRUE(sameColour(styleColour(muted, "color"), VxSemantic::light().textMuted));
  auto font = muted.get_style_context()->get_font();
  // The comma shows that Inter is the first of a list, with fallback families after it.
  EXPECT_EQ(font.get_family().substr(0, 6), "Inter,");
  EXPECT_EQ(font.get_weight(), Pango::WEIGHT_NORMAL);

  // The widgets are not rebuilt; the same style contexts have to pick up the new colours.
  manager.applyNow(true);
  EXPECT_TRUE(manager.isDark());
  EXPECT_TRUE(sameColour(styleColour(card, "background-color"), VxSemantic::dark().surface));
  EXPECT_TRUE(sameColour(styleColour(muted, "color"), VxSemantic::dark().textMuted));
}

TEST_F(VxThemeTest, SwitchAnimatesThePaletteOver200Milliseconds) {
  test::ScopedReducedMotion motion(false);
  // Declared before the manager, so the manager is destroyed first, while the scheduler that holds
  // its timers still exists.
  ScopedVirtualScheduler sched;
  VxThemeManager manager;
  // Fixes the starting brightness before the observer is attached, so the count below covers the
  // switch to dark alone.
  manager.setThemeMode("light");
  EXPECT_FALSE(manager.animating());
  int notified = 0;
  auto sub = manager.observe([&] { ++notified; });
  manager.setThemeMode("dark");
  EXPECT_TRUE(manager.isDark());
  EXPECT_TRUE(manager.animating());
  // isDark() tells the target at once, while the palette has not moved until the clock does.
  EXPECT_EQ(manager.semantic(), VxSemantic::light());
  // 96 ms is inside the 200 ms switch, so the palette must equal neither end. The text colour
  // brightens on the way to dark, so its red channel lies strictly between the two values.
  sched->advance(milliseconds(96));
  const auto mid = manager.semantic();
  EXPECT_NE(mid, VxSemantic::light());
  EXPECT_NE(mid, VxSemantic::dark());
  EXPECT_GT(mid.text.r, VxSemantic::light().text.r);
  EXPECT_LT(mid.text.r, VxSemantic::dark().text.r);
  // 96 + 120 = 216 ms, which is past the 200 ms, so the last step has run and the palette must
  // equal the dark one exactly.
  sched->advance(milliseconds(120));
  EXPECT_FALSE(manager.animating());
  EXPECT_EQ(manager.semantic(), VxSemantic::dark());
  EXPECT_EQ(notified, 2);  // the switch began, the switch ended
  // A timer left here would mean the animation keeps ticking after its end.
  EXPECT_EQ(sched->pendingTimers(), 0u);
}

TEST_F(VxThemeTest, SwitchJumpsWithReducedMotion) {
  test::ScopedReducedMotion motion(true);
  ScopedVirtualScheduler sched;
  VxThemeManager manager;
  // Going to dark first makes the next call a real change of brightness, whatever the manager
  // started with.
  manager.setThemeMode("dark");
  manager.setThemeMode("light");
  EXPECT_FALSE(manager.animating());
  EXPECT_EQ(manager.semantic(), VxSemantic::light());
  // The static accessor must follow the manager's palette after a jump too.
  EXPECT_EQ(VxThemeManager::current(), VxSemantic::light());
  EXPECT_EQ(sched->pendingTimers(), 0u);
}

TEST_F(VxThemeTest, HostBannerKeepsItsBrandBlueUnderItsWhiteTextWithTheShellsRules) {
  // The banner that tells the helped person their screen is controlled:
  // white text on the brand blue, in both brightnesses, with the shell's
  // own rules installed as the program does.
  VxThemeManager manager;
  // The shell's rules are installed once and both brightnesses are applied afterwards, so the loop
  // also shows that they hold through a theme change.
  ShellStyle::install();
  Gtk::Window window;
  Gtk::Box banner;
  banner.get_style_context()->add_class("vx-host-banner");
  Gtk::Label text("Your screen is controlled");
  text.get_style_context()->add_class("vx-host-banner-text");
  banner.pack_start(text);
  window.add(banner);
  window.show_all();
  for (bool dark : {false, true}) {
    manager.applyNow(dark);
    // Looking the colour up by name for each brightness ties the banner to the colour table
    // instead of a value repeated here.
    EXPECT_TRUE(sameColour(styleColour(banner, "background-color"), VxColors::named("vx_brand_blue", dark)))
        << (dark ? "dark" : "light");
    EXPECT_TRUE(sameColour(styleColour(text, "color"), VxColor::hex(0xFFFFFF))) << (dark ? "dark" : "light");
  }
}

}  // namespace
}  // namespace vx
