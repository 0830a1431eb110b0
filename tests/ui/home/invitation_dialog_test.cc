// SPDX-License-Identifier: GPL-3.0-or-later
// The invitation dialog opened from the home screen: its QR code, read back
// from the drawn window with zbar, carries the invitation link and nothing
// else; the text holds the link, the grouped ID and the session password;
// "Copy" and "Share invitation" both put that same text on the clipboard and
// close the dialog. Screenshots in both languages and brightnesses.
#include <gtest/gtest.h>
#include <zbar.h>

#include <cairomm/surface.h>

#include "app/ui/home/home_screen.h"
#include "app/ui/home/invitation_dialog.h"
#include "tests/support/loop.h"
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

TEST(InvitationDialog, TheQrCodeCarriesTheLinkAloneAndBothActionsCopyTheSameText) {
  test::initGtk();
  test::ScopedReducedMotion reduced(true);
  ScopedVirtualScheduler sched;
  ShellViewRig v(*sched, 1100, 760);
  auto* dialog = openInvitation(v);
  ASSERT_NE(dialog, nullptr);
  const std::string password = v.c->incoming().sessionPassword();
  const std::string text =
      "Connect to my device with Vexel: vexel://123456782 (ID 123 456 782, password " + password + ")";
  EXPECT_EQ(dialog->textLabel().get_text(), text);
  EXPECT_TRUE(dialog->textLabel().get_selectable());
  EXPECT_EQ(dialog->qrCode().text(), "vexel://123456782");
  // Read back from what the window shows, not from what the code was given.
  EXPECT_EQ(decodeQr(v.window), std::vector<std::string>{"vexel://123456782"});
  test::saveScreenshot(v.window, "invitation_en_light");

  dialog->copyButton().button().clicked();
  v.rig.settle();
  EXPECT_TRUE(test::findAll<InvitationDialog>(v.window).empty()) << "closed";
  dialog = openInvitation(v);
  ASSERT_NE(dialog, nullptr);
  dialog->shareButton().button().clicked();
  v.rig.settle();
  EXPECT_TRUE(test::findAll<InvitationDialog>(v.window).empty());
  EXPECT_EQ(v.rig.clipboard->writes, (std::vector<std::string>{text, text}));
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
        EXPECT_EQ(dialog->textLabel().get_text(),
                  "Connectez-vous à mon appareil avec Vexel : vexel://123456782 (ID 123 456 782, mot de passe " +
                      v.c->incoming().sessionPassword() + ")");
        EXPECT_EQ(dialog->copyButton().label(), "Copier");
        EXPECT_EQ(dialog->shareButton().label(), "Partager l'invitation");
      }
      EXPECT_EQ(decodeQr(v.window), std::vector<std::string>{"vexel://123456782"});
      test::runLoopFor(30ms);
      test::saveScreenshot(v.window, name);
    }
  }
}

}  // namespace
}  // namespace vx
