// SPDX-License-Identifier: GPL-3.0-or-later
// The tray facility on libayatana-appindicator3 under Xvfb, where no tray
// host runs: the menu it builds, the keys its items report, and the icon
// asset the build installs beside the app library.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <libayatana-appindicator/app-indicator.h>

#include <string>
#include <vector>

#include "runtime/ayatana_tray.h"

namespace vx::rt {
namespace {

using Kind = TrayMenuItem::Kind;

// Drives the tray facility in-process and inspects the real GTK and indicator objects it produces.
// Each test gets its own tray and a listener that appends reported item keys to a list; menus are
// set, items are activated directly through GTK, and the results are read back from the widgets
// and the indicator. GTK must be initialised before the first tray is built, which the suite setup
// does. Icon and asset lookups are compared with paths under the build's library folder.
class AyatanaTrayTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no X display"; }

  std::vector<GtkWidget*> children() const {
    // GTK allocates the list for the caller but the widgets still belong to the menu, so only the
    // list is freed. The returned pointers are good only while that menu lives.
    std::vector<GtkWidget*> out;
    GList* list = gtk_container_get_children(GTK_CONTAINER(tray.menu()));
    for (GList* l = list; l; l = l->next) out.push_back(GTK_WIDGET(l->data));
    g_list_free(list);
    return out;
  }

  AyatanaTray tray{"vexel-test", VX_BIN_DIR "/lib"};
  std::vector<std::string> clicks;
  // Declared last, so it is destroyed first: the listener is disconnected before the list it
  // writes to and the tray it hangs on go away.
  Connection listening = tray.onMenuItemClick([this](const std::string& key) { clicks.push_back(key); });
};

TEST_F(AyatanaTrayTest, BuildsAGtkMenuWithEveryItemKind) {
  // After key, label and kind come the checked and the disabled flag: "incoming" is checked and
  // enabled, "status" is unchecked and disabled.
  tray.setContextMenu({
      {"status", "Ready to receive connections", Kind::Normal, false, true},
      {"", "", Kind::Separator, false, true},
      {"open", "Open_Vexel", Kind::Normal, false, false},
      {"incoming", "Accept incoming connections", Kind::Checkbox, true, false},
      {"other", "Unchecked box", Kind::Checkbox, false, false},
  });
  ASSERT_NE(tray.menu(), nullptr);
  EXPECT_EQ(app_indicator_get_menu(tray.indicator()), tray.menu());
  auto items = children();
  ASSERT_EQ(items.size(), 5u);

  struct Expected {
    const char* label;  // null for the separator
    bool sensitive;
    int check;  // -1 not a checkbox, else the state
  };
  const Expected expected[] = {{"Ready to receive connections", false, -1},
                               {nullptr, false, -1},
                               {"Open_Vexel", true, -1},
                               {"Accept incoming connections", true, 1},
                               {"Unchecked box", true, 0}};
  for (std::size_t i = 0; i < items.size(); ++i) {
    SCOPED_TRACE(i);
    GtkWidget* w = items[i];
    if (!expected[i].label) {
      EXPECT_TRUE(GTK_IS_SEPARATOR_MENU_ITEM(w));
      continue;
    }
    ASSERT_TRUE(GTK_IS_MENU_ITEM(w));
    // A separator is itself a GtkMenuItem, so the check above would accept one here.
    EXPECT_FALSE(GTK_IS_SEPARATOR_MENU_ITEM(w));
    EXPECT_STREQ(gtk_menu_item_get_label(GTK_MENU_ITEM(w)), expected[i].label);
    // With underline handling on, GTK would take the underscore in "Open_Vexel" as a mnemonic mark
    // and not draw it.
    EXPECT_FALSE(gtk_menu_item_get_use_underline(GTK_MENU_ITEM(w))) << "labels are plain text";
    EXPECT_EQ(gtk_widget_get_sensitive(w), expected[i].sensitive);
    EXPECT_EQ(GTK_IS_CHECK_MENU_ITEM(w), expected[i].check >= 0);
    if (expected[i].check >= 0) {
      EXPECT_EQ(gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(w)), expected[i].check == 1);
    }
  }
  // Setting a check item active in GTK emits the same activate signal as a click, so the initial
  // check mark must not count as one.
  EXPECT_TRUE(clicks.empty()) << "building the menu reports nothing";
}

TEST_F(AyatanaTrayTest, ActivatingAnItemReportsItsKeyOnceAndCheckboxesKeepTheGivenState) {
  tray.setContextMenu({
      {"status", "Status", Kind::Normal, false, true},
      {"open", "Open", Kind::Normal, false, false},
      {"incoming", "Incoming", Kind::Checkbox, true, false},
  });
  auto items = children();
  ASSERT_EQ(items.size(), 3u);
  gtk_menu_item_activate(GTK_MENU_ITEM(items[1]));
  // GTK flips a check item when it is activated. The tray must put the mark back, and doing so
  // must not report the key a second time.
  gtk_menu_item_activate(GTK_MENU_ITEM(items[2]));
  gtk_menu_item_activate(GTK_MENU_ITEM(items[0]));  // disabled: never reports
  EXPECT_EQ(clicks, (std::vector<std::string>{"open", "incoming"}));
  EXPECT_TRUE(gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(items[2])))
      << "the box shows the stored state until the app gives a new menu";

  // The app answers a click with a new menu from inside the click.
  clicks.clear();
  // This listener is added beside the first one, which still records the key. It replaces the menu
  // while the old item's activate signal is still being emitted.
  Connection replacing = tray.onMenuItemClick(
      [this](const std::string&) { tray.setContextMenu({{"incoming", "Incoming", Kind::Checkbox, false, false}}); });
  gtk_menu_item_activate(GTK_MENU_ITEM(items[2]));
  EXPECT_EQ(clicks, (std::vector<std::string>{"incoming"}));
  // The old item pointers must not be used after the replacement, so the children are read again.
  auto fresh = children();
  ASSERT_EQ(fresh.size(), 1u);
  EXPECT_FALSE(gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(fresh[0])));
  EXPECT_EQ(app_indicator_get_menu(tray.indicator()), tray.menu());

  // Both listeners must go: either one left connected would still react to the activation below.
  replacing.reset();
  listening.reset();
  gtk_menu_item_activate(GTK_MENU_ITEM(fresh[0]));
  EXPECT_EQ(clicks, (std::vector<std::string>{"incoming"})) << "no listener, no report";
}

TEST_F(AyatanaTrayTest, TheThemeIconIsFoundBesideTheAppAndShownOnceThereIsAMenu) {
  tray.setIcon("vexel-tray");
  EXPECT_EQ(tray.iconPath(), "vexel-tray");
  EXPECT_STREQ(app_indicator_get_icon(tray.indicator()), "vexel-tray");
  // The icon theme path is the asset root given to the constructor plus "/icons"; the icon itself
  // is passed by name.
  EXPECT_STREQ(app_indicator_get_icon_theme_path(tray.indicator()), VX_BIN_DIR "/lib/icons");
  // The folder means 22 pixels at scale 2, hence the 44 by 44 image expected below.
  const std::string path = VX_BIN_DIR "/lib/icons/hicolor/22x22@2/status/vexel-tray.png";
  EXPECT_EQ(app_indicator_get_status(tray.indicator()), APP_INDICATOR_STATUS_PASSIVE) << "no menu yet";

  GError* error = nullptr;
  GdkPixbuf* image = gdk_pixbuf_new_from_file(path.c_str(), &error);
  ASSERT_NE(image, nullptr) << (error ? error->message : "");
  EXPECT_EQ(gdk_pixbuf_get_width(image), 44);
  EXPECT_EQ(gdk_pixbuf_get_height(image), 44);
  EXPECT_TRUE(gdk_pixbuf_get_has_alpha(image));
  g_object_unref(image);

  tray.setContextMenu({{"quit", "Quit", Kind::Normal, false, false}});
  // Handing over a menu is what turns the indicator from passive to active; setting the icon alone
  // left it passive.
  EXPECT_EQ(app_indicator_get_status(tray.indicator()), APP_INDICATOR_STATUS_ACTIVE);
  // An absolute path comes back unchanged, while a relative one is joined to the asset root, as
  // the last test shows.
  EXPECT_EQ(tray.resolve("/abs/icon.png"), "/abs/icon.png");

  tray.destroy();
  // After destroy both accessors give null, so callers must not pass them on to GTK or indicator
  // functions.
  EXPECT_EQ(tray.indicator(), nullptr);
  EXPECT_EQ(tray.menu(), nullptr);
}

// The test program lives in build/tests, not beside the library folder: the
// root follows libvx_runtime.so, as it does for an installed program.
TEST(AyatanaTrayAssets, TheDefaultAssetRootIsTheFolderOfTheRuntimeLibrary) {
  EXPECT_EQ(AyatanaTray::defaultAssetRoot(), VX_BIN_DIR "/lib");
  AyatanaTray tray;
  EXPECT_EQ(tray.resolve("assets/x.png"), VX_BIN_DIR "/lib/assets/x.png");
}

}  // namespace
}  // namespace vx::rt
