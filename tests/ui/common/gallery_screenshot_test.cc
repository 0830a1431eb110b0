// SPDX-License-Identifier: GPL-3.0-or-later
// A gallery of every common control, built in both languages and both
// brightnesses and saved as screenshots for review (not compared). The test
// checks that each gallery lays out with every control mapped.
#include <gtest/gtest.h>
#include <gtkmm/box.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/entry.h>
#include <gtkmm/grid.h>
#include <gtkmm/label.h>
#include <gtkmm/switch.h>
#include <gtkmm/window.h>

#include "app/l10n/l10n_keys.h"
#include "app/l10n/locale_state.h"
#include "app/theme/vx_overlay_host.h"
#include "app/theme/vx_presentation.h"
#include "app/ui/common/vx_accept_button.h"
#include "app/ui/common/vx_avatar.h"
#include "app/ui/common/vx_badge.h"
#include "app/ui/common/vx_card.h"
#include "app/ui/common/vx_centered.h"
#include "app/ui/common/vx_danger_button.h"
#include "app/ui/common/vx_empty.h"
#include "app/ui/common/vx_ghost_button.h"
#include "app/ui/common/vx_glass.h"
#include "app/ui/common/vx_hoverable.h"
#include "app/ui/common/vx_id_box.h"
#include "app/ui/common/vx_id_field.h"
#include "app/ui/common/vx_key_value.h"
#include "app/ui/common/vx_mark.h"
#include "app/ui/common/vx_online_dot.h"
#include "app/ui/common/vx_platform_icon.h"
#include "app/ui/common/vx_primary_button.h"
#include "app/ui/common/vx_session_mark.h"
#include "app/ui/common/vx_splash_mark.h"
#include "app/ui/common/vx_warning_box.h"
#include "tests/support/loop.h"
#include "tests/ui/ui_test_env.h"

namespace vx {
namespace {

// Every control in one window; owns what it builds.
struct Gallery {
  // Builds from the inside out: make creates each widget, its box packs it, and the host and
  // window are joined last. Texts are looked up in l10n here, once, so another language needs
  // another Gallery.
  explicit Gallery(const L10n& l10n) {
    window.set_default_size(1100, 760);
    window.get_style_context()->add_class("vx-root");
    auto* column = make<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 14);
    column->property_margin() = 24;

    auto* title = make<Gtk::Label>(l10n[L10nKey::navHistory]);
    title->get_style_context()->add_class("vx-headline-small");
    title->set_xalign(0);
    column->pack_start(*title, false, false);

    auto* buttons = make<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
    buttons->pack_start(*make<VxPrimaryButton>(l10n[L10nKey::trayOpen], [] {}, VxIconKind::plus), false, false);
    // The literal labels such as "busy", "compact" and "grey" do not come from l10n and read the
    // same in both languages.
    buttons->pack_start(*make<VxPrimaryButton>("busy", [] {}, std::nullopt, false, true), false, false);
    buttons->pack_start(*make<VxGhostButton>(l10n[L10nKey::historyClear], [] {}), false, false);
    buttons->pack_start(
        *make<VxGhostButton>(l10n[L10nKey::trayQuit], [] {}, std::nullopt, false, VxColors::dangerRed), false, false);
    buttons->pack_start(*make<VxDangerButton>(l10n[L10nKey::trayEndAll], [] {}), false, false);
    buttons->pack_start(*make<VxDangerButton>("compact", [] {}, true), false, false);
    buttons->pack_start(*make<VxAcceptButton>(l10n[L10nKey::trayAcceptIncoming], [] {}), false, false);
    column->pack_start(*buttons, false, false);

    auto* badges = make<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
    badges->pack_start(*make<VxBadge>(l10n[L10nKey::historyDirect], VxBadgeTone::ok), false, false);
    badges->pack_start(*make<VxBadge>(l10n[L10nKey::historyIncoming], VxBadgeTone::blue), false, false);
    badges->pack_start(*make<VxBadge>("grey", VxBadgeTone::grey), false, false);
    badges->pack_start(*make<VxBadge>(l10n[L10nKey::historyViaRelay], VxBadgeTone::warn), false, false);
    // One icon per platform name, so five icons stand in a row in each picture.
    for (const char* p : {"linux", "windows", "macos", "android", "web"})
      badges->pack_start(*make<VxPlatformIcon>(p), false, false);
    badges->pack_start(*make<VxOnlineDot>(true, 8), false, false);
    badges->pack_start(*make<VxOnlineDot>(false, 8), false, false);
    badges->pack_start(*make<VxAvatar>("NO", 36), false, false);
    badges->pack_start(*make<VxMark>(32), false, false);
    column->pack_start(*badges, false, false);

    auto* row = make<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 14);
    auto* idColumn = make<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 10);
    // Two identifier boxes, one filled and one with empty text, put both states in the picture.
    idColumn->pack_start(*make<VxIdBox>("123 456 782", "Copy", "Copied", [] {}), false, false);
    idColumn->pack_start(*make<VxIdBox>("", "Copy", "Copied", [] {}), false, false);
    auto* field = make<VxIdField>([] {});
    // Five digits leave the identifier incomplete: the field's formatter groups them by threes and
    // shows "987 65".
    field->setText("98765");
    idColumn->pack_start(*field, false, false);
    auto* entry = make<Gtk::Entry>();
    entry->get_style_context()->add_class("vx-input");
    entry->set_placeholder_text(l10n[L10nKey::appTitle]);
    idColumn->pack_start(*entry, false, false);
    auto* toggles = make<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
    auto* on = make<Gtk::Switch>();
    // One switch on here and one left off below, so both positions are drawn.
    on->set_active(true);
    toggles->pack_start(*on, false, false);
    toggles->pack_start(*make<Gtk::Switch>(), false, false);
    auto* check = make<Gtk::CheckButton>(l10n[L10nKey::trayAcceptIncoming]);
    check->set_active(true);
    toggles->pack_start(*check, false, false);
    idColumn->pack_start(*toggles, false, false);
    idColumn->pack_start(*make<VxWarningBox>(l10n[L10nKey::statusIncomingDisabled]), false, false);
    row->pack_start(*idColumn, true, true);

    // The value widgets come from textValue and not from make, so they are not in owned and the
    // test's loop over owned does not look at them one by one.
    auto* kv = make<VxKeyValue>(std::vector<std::pair<std::string, Gtk::Widget*>>{
        {"ID", VxKeyValue::textValue("123 456 782")}, {l10n[L10nKey::navSettings], VxKeyValue::textValue("linux")}});
    VxCard::Options options;
    options.title = l10n[L10nKey::navAddressBook];
    options.subtitle = l10n[L10nKey::statusReady];
    options.action = std::make_pair(l10n[L10nKey::trayOpen], VxButton::Action([] {}));
    row->pack_start(*make<VxCard>(*kv, options), true, true);

    auto* glassLabel = make<Gtk::Label>("12 ms");
    // The size request is a minimum: it keeps the glass at least 120 by 48 around a text that
    // needs far less.
    glassLabel->set_size_request(120, 48);
    auto* glass = make<VxGlass>(*glassLabel, 24);
    auto* splash = make<VxSplashMark>();
    auto* right = make<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 10);
    right->pack_start(*glass, false, false);
    auto* marks = make<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
    marks->pack_start(*make<VxSessionMark>(true, 12), false, false);
    marks->pack_start(*make<VxSessionMark>(false, 340), false, false);
    right->pack_start(*marks, false, false);
    right->pack_start(*splash, false, false);
    row->pack_start(*right, false, false);
    column->pack_start(*row, false, false);

    auto* empty = make<VxEmpty>(l10n[L10nKey::historyEmpty], VxIconKind::clock);
    // The arguments are built first, so owned receives the centring widget before the hoverable
    // that holds it. Both are given their child by reference, and make keeps that child alive.
    auto* hover = make<VxHoverable>(*make<VxCentered>(*empty));
    // No pointer moves over the window in the test, so the hovered look is set by hand.
    hover->setHovered(true);
    // The one child of the column packed to expand: it takes whatever height the rows above leave.
    column->pack_start(*hover, true, true);

    // The host wraps the finished column and becomes the window's single child. It is kept outside
    // owned because the test needs it by its own type, to wait until it is mapped.
    host = std::make_unique<VxOverlayHost>(*column);
    host->setDismissLabel(l10n[L10nKey::dismiss]);
    window.add(*host);
    splashMark = splash;
  }

  // Creates a widget on the heap, stores its owner in owned and returns a plain pointer for
  // packing. The pointer stays valid while owned grows, since a growing vector moves the
  // unique_ptrs and not the widgets. Callers must not delete it.
  template <class W, class... A>
  W* make(A&&... args) {
    // Forwarding keeps references as references, so a child passed as *kv reaches the card's
    // constructor as that same widget; widgets cannot be copied.
    auto w = std::make_unique<W>(std::forward<A>(args)...);
    W* raw = w.get();
    owned.push_back(std::move(w));
    return raw;
  }

  // Members are destroyed in reverse order of declaration: the window, then the host, then these
  // widgets. Moving this below the window would destroy the controls while the window still holds
  // them.
  std::vector<std::unique_ptr<Gtk::Widget>> owned;
  std::unique_ptr<VxOverlayHost> host;
  // Borrowed from owned and set at the end of the constructor, so that the test can start the mark
  // once the window is up.
  VxSplashMark* splashMark = nullptr;
  Gtk::Window window;  // destroyed first: its children are owned above
};

class GalleryScreenshotTest : public ::testing::Test {
 protected:
  // Runs once before the first test of the suite, because no widget may be created before GTK is
  // initialised.
  static void SetUpTestSuite() { test::initGtk(); }
};

// Four rounds, each with a new gallery: English light, English dark, French light, French dark.
TEST_F(GalleryScreenshotTest, EveryControlRendersInBothLanguagesAndBrightnesses) {
  test::ScopedReducedMotion reduced(true);  // final frames, no pulses in the pictures
  // One manager serves the four rounds; each round switches its brightness before any widget of
  // that round exists.
  VxThemeManager theme;
  for (const char* lang : {"en", "fr"}) {
    for (bool dark : {false, true}) {
      theme.applyNow(dark);
      // Declared before the gallery and so destroyed after it: the language state outlasts the
      // widgets built from it.
      LocaleState locale(lang);
      Gallery gallery(locale.l10n());
      gallery.window.show_all();
      // Mapping is waited for in the main loop. A failure ends the test here, since the checks and
      // the picture below mean nothing for a window that is not on screen.
      ASSERT_TRUE(test::runLoopUntil([&] { return gallery.host->get_mapped(); }));
      gallery.splashMark->start();
      // The snack adds the overlay's own content to the picture, in the language of the round.
      showVxSnack(gallery.window, locale.l10n()[L10nKey::trayCopyId]);
      // Gives the loop 80 ms of real time to lay out and draw the snack and the started mark
      // before anything is checked or saved.
      test::runLoopFor(std::chrono::milliseconds(80));
      for (auto& w : gallery.owned) {
        // Visible is a widget's own flag, while mapped also needs its parents to be shown. A
        // control that is hidden on purpose is skipped; a visible one that is not mapped is
        // reported by its GTK type name, and the loop goes on to the next.
        if (w->get_visible()) EXPECT_TRUE(w->get_mapped()) << G_OBJECT_TYPE_NAME(w->gobj());
      }
      // The name joins language and brightness, for example "controls_fr_dark", so no round
      // overwrites the picture of another.
      const auto path =
          test::saveScreenshot(gallery.window, std::string("controls_") + lang + (dark ? "_dark" : "_light"));
      EXPECT_TRUE(g_file_test(path.c_str(), G_FILE_TEST_EXISTS));
    }
  }
}

}  // namespace
}  // namespace vx
