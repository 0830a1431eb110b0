// SPDX-License-Identifier: GPL-3.0-or-later
// The invitation dialog opened from the home screen: its QR code, read back
// from the drawn window with zbar, carries the invitation link with the
// session password, which parses back to this device and that password;
// the text holds the link, the grouped ID and the session password; "Copy"
// puts the text on the clipboard and closes; "Share invitation" offers the
// link, the web link, the text and (where a mail program is there) email;
// a session that starts closes the dialog. Screenshots in both languages
// and brightnesses.
#include <gtest/gtest.h>
#include <zbar.h>

#include <cairomm/surface.h>

#include "app/services/desktop/deep_links.h"
#include "app/ui/home/home_screen.h"
#include "app/ui/home/invitation_dialog.h"
#include "tests/support/loop.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/shell_view/shell_view_rig.h"

namespace vx {
namespace {

using namespace std::chrono_literals;
using test::ShellViewRig;

// The QR codes zbar finds in a drawing of the widget.
std::vector<std::string> decodeQr(Gtk::Widget& widget) {
  using namespace zbar;  // zbar.h puts its C interface there for C++
  const int w = widget.get_allocated_width();
  const int h = widget.get_allocated_height();
  auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, w, h);
  auto cr = Cairo::Context::create(surface);
  gtk_widget_draw(widget.gobj(), cr->cobj());
  surface->flush();
  std::vector<unsigned char> grey(static_cast<std::size_t>(w * h));
  const unsigned char* data = surface->get_data();
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const unsigned char* p = data + y * surface->get_stride() + x * 4;  // B, G, R, A
      grey[static_cast<std::size_t>(y * w + x)] =
          static_cast<unsigned char>((p[2] * 299 + p[1] * 587 + p[0] * 114) / 1000);
    }
  }
  zbar_image_scanner_t* scanner = zbar_image_scanner_create();
  zbar_image_scanner_set_config(scanner, ZBAR_NONE, ZBAR_CFG_ENABLE, 0);
  zbar_image_scanner_set_config(scanner, ZBAR_QRCODE, ZBAR_CFG_ENABLE, 1);
  zbar_image_t* image = zbar_image_create();
  zbar_image_set_format(image, zbar_fourcc('Y', '8', '0', '0'));
  zbar_image_set_size(image, static_cast<unsigned>(w), static_cast<unsigned>(h));
  zbar_image_set_data(image, grey.data(), grey.size(), nullptr);
  zbar_scan_image(scanner, image);
  std::vector<std::string> found;
  for (const zbar_symbol_t* s = zbar_image_first_symbol(image); s; s = zbar_symbol_next(s)) {
    found.emplace_back(zbar_symbol_get_data(s), zbar_symbol_get_data_length(s));
  }
  zbar_image_destroy(image);
  zbar_image_scanner_destroy(scanner);
  return found;
}

InvitationDialog* openInvitation(ShellViewRig& v) {
  auto* home = dynamic_cast<HomeScreen*>(v.shell->page(AppShell::kHomePage));
  home->deviceCard().shareButton().button().clicked();
  v.rig.settle();
  auto dialogs = test::findAll<InvitationDialog>(v.window);
  return dialogs.size() == 1 ? dialogs[0] : nullptr;
}

TEST(InvitationDialog, OneScanOfTheQrCodeConnectsAndEachShareChoiceCopiesItsOwnThing) {
  test::initGtk();
  test::ScopedReducedMotion reduced(true);
  ScopedVirtualScheduler sched;
  ShellViewRig v(*sched, 1100, 760);
  auto* dialog = openInvitation(v);
  ASSERT_NE(dialog, nullptr);
  const std::string password = v.c->incoming().sessionPassword();
  const std::string link = "vexel://123456782?pw=" + password;
  const std::string web = "https://vexel.app/123456782?pw=" + password;
  const std::string text = "Connect to my device with Vexel: " + link + " (ID 123 456 782, password " + password + ")";
  EXPECT_EQ(dialog->textLabel().get_text(), text);
  EXPECT_TRUE(dialog->textLabel().get_selectable());
  // Read back from what the window shows, not from what the code was given:
  // what a phone's camera reads is this device and its password.
  const auto scanned = decodeQr(v.window);
  ASSERT_EQ(scanned, std::vector<std::string>{link});
  auto target = DeepLinks::parse(scanned[0]);
  ASSERT_TRUE(target);
  EXPECT_EQ(target->identifier, "123456782");
  EXPECT_EQ(target->password, password);
  test::saveScreenshot(v.window, "invitation_en_light");

  dialog->copyButton().button().clicked();
  v.rig.settle();
  EXPECT_TRUE(test::findAll<InvitationDialog>(v.window).empty()) << "closed";

  // Share shows its choices; each copies its own thing and closes.
  struct Choice {
    const char* name;
    VxGhostButton& (InvitationDialog::*button)();
    std::string copied;
  };
  const Choice choices[] = {{"link", &InvitationDialog::copyLinkButton, link},
                            {"web link", &InvitationDialog::copyWebLinkButton, web},
                            {"text", &InvitationDialog::copyTextButton, text}};
  std::vector<std::string> expected{text};
  for (const auto& choice : choices) {
    SCOPED_TRACE(choice.name);
    dialog = openInvitation(v);
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(dialog->shareChoices().get_visible());
    dialog->shareButton().button().clicked();
    v.rig.settle();
    EXPECT_TRUE(dialog->shareChoices().get_visible());
    EXPECT_FALSE(test::findAll<InvitationDialog>(v.window).empty()) << "Share alone does not close";
    if (std::string(choice.name) == "link") test::saveScreenshot(v.window, "invitation_share_en_light");
    (dialog->*choice.button)().button().clicked();
    v.rig.settle();
    EXPECT_TRUE(test::findAll<InvitationDialog>(v.window).empty());
    expected.push_back(choice.copied);
  }
  EXPECT_EQ(v.rig.clipboard->writes, expected);
}

TEST(InvitationDialog, ASessionThatStartsClosesIt) {
  test::initGtk();
  test::ScopedReducedMotion reduced(true);
  ScopedVirtualScheduler sched;
  ShellViewRig v(*sched, 1100, 760);
  v.setSettings([](AppSettings& s) { s.autoAcceptSessionPassword = true; });
  ASSERT_NE(openInvitation(v), nullptr);
  v.rig.deliver(v.rig.request(v.c->incoming().sessionPassword()));
  v.rig.settle();
  ASSERT_EQ(v.c->sessions().hostSessions().size(), 1u);
  EXPECT_TRUE(test::findAll<InvitationDialog>(v.window).empty()) << "the invitation still covers the window";
}

TEST(InvitationDialog, MailGoesThroughXdgEmailWithTheTextAsItIs) {
  test::initGtk();
  test::TempDir bin;
  const std::string out = bin.file("args");
  bin.write("xdg-email",
            "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" + out + ".part\"\nmv \"" + out +
                ".part\" \"" + out + "\"\n",
            0755);
  const std::string path = g_getenv("PATH") ? g_getenv("PATH") : "";
  g_setenv("PATH", (bin.path() + ":" + path).c_str(), true);
  const std::string body = "Connect: vexel://123456782?pw=a$b `c` \"d\" ; e";
  const bool started = InvitationDialog::mailThroughXdgEmail("Help me", body);
  g_setenv("PATH", path.c_str(), true);
  ASSERT_TRUE(started);
  ASSERT_TRUE(test::runLoopUntil([&] { return g_file_test(out.c_str(), G_FILE_TEST_EXISTS); }, 10s));
  gchar* contents = nullptr;
  ASSERT_TRUE(g_file_get_contents(out.c_str(), &contents, nullptr, nullptr));
  const std::string args(contents);
  g_free(contents);
  EXPECT_EQ(args, "--utf8\n--subject\nHelp me\n--body\n" + body + "\n")
      << "passed as one argument, never through a shell";
}

TEST(InvitationDialog, RendersAndStaysReadableInBothLanguagesAndBrightnesses) {
  test::initGtk();
  test::ScopedReducedMotion reduced(true);
  VxThemeManager theme;
  for (const char* lang : {"en", "fr"}) {
    for (bool dark : {false, true}) {
      const std::string name = std::string("invitation_") + lang + (dark ? "_dark" : "_light");
      SCOPED_TRACE(name);
      ScopedVirtualScheduler sched;
      theme.applyNow(dark);
      ShellViewRig v(*sched, 1100, 760, lang);
      auto* dialog = openInvitation(v);
      ASSERT_NE(dialog, nullptr);
      if (std::string(lang) == "fr") {
        EXPECT_EQ(
            dialog->textLabel().get_text(),
            "Connectez-vous à mon appareil avec Vexel : vexel://123456782?pw=" + v.c->incoming().sessionPassword() +
                " (ID 123 456 782, mot de passe " + v.c->incoming().sessionPassword() + ")");
        EXPECT_EQ(dialog->copyButton().label(), "Copier");
        EXPECT_EQ(dialog->shareButton().label(), "Partager l'invitation");
      }
      EXPECT_EQ(decodeQr(v.window),
                std::vector<std::string>{"vexel://123456782?pw=" + v.c->incoming().sessionPassword()});
      test::runLoopFor(30ms);
      test::saveScreenshot(v.window, name);
    }
  }
}

}  // namespace
}  // namespace vx
