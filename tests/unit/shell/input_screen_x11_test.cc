// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop facts of the input channel against the real X server: the
// monitor list and its 3 s cache, the screenshot of the selected monitor, the
// cursor image with its serial logic, and the permission summary.
#include "tests/unit/shell/x11_test_client.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gmock/gmock.h>
#include <gtk/gtk.h>

#include <X11/cursorfont.h>

#include "shell/x_handles.h"

namespace vx::test {
namespace {

using ::testing::ElementsAre;

rt::Map screen(std::int64_t index, const char* name, int w, int h, bool primary, int x) {
  return {{"index", index}, {"name", name}, {"width", w}, {"height", h}, {"primary", primary}, {"x", x}, {"y", 0}};
}

// A decoded PNG; null when the bytes are not one.
struct Decoded {
  shell::GObjectPtr<GdkPixbuf> image;
  explicit Decoded(const rt::Bytes& png) {
    shell::GObjectPtr<GdkPixbufLoader> loader(gdk_pixbuf_loader_new_with_type("png", nullptr));
    if (gdk_pixbuf_loader_write(GDK_PIXBUF_LOADER(loader.get()), png.data(), png.size(), nullptr) &&
        gdk_pixbuf_loader_close(GDK_PIXBUF_LOADER(loader.get()), nullptr)) {
      GdkPixbuf* p = gdk_pixbuf_loader_get_pixbuf(GDK_PIXBUF_LOADER(loader.get()));
      if (p) image.reset(GDK_PIXBUF(g_object_ref(p)));
    } else {
      gdk_pixbuf_loader_close(GDK_PIXBUF_LOADER(loader.get()), nullptr);
    }
  }
  int width() const { return gdk_pixbuf_get_width(image.get()); }
  int height() const { return gdk_pixbuf_get_height(image.get()); }
  unsigned long rgb(int x, int y) const {
    const guchar* p = gdk_pixbuf_read_pixels(image.get()) + y * gdk_pixbuf_get_rowstride(image.get()) +
                      x * gdk_pixbuf_get_n_channels(image.get());
    return (static_cast<unsigned long>(p[0]) << 16) | (p[1] << 8) | p[2];
  }
};

class InputScreenTest : public X11ChannelTest {};

TEST_F(InputScreenTest, ListScreensNamesEachMonitorInXrandrOrder) {
  defineTwoMonitors();
  rt::MethodResult r = call("listScreens");
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.value,
            rt::Value(rt::List{screen(0, "Ecran 1", 960, 1080, true, 0), screen(1, "Ecran 2", 960, 1080, false, 960)}));
}

TEST_F(InputScreenTest, TheMonitorListIsReadAgainOnlyAfterThreeSeconds) {
  std::int64_t now = 1'000'000;
  shell::InputChannel channel([&] { return now; });
  auto count = [&] {
    std::optional<rt::MethodResult> r;
    channel.handle("listScreens", {}, [&](rt::MethodResult a) { r = std::move(a); });
    return r->value.asList()->size();
  };
  ASSERT_EQ(count(), 1u);  // the whole screen
  defineTwoMonitors();
  now += 3'000'000;  // exactly 3 s old: still used
  EXPECT_EQ(count(), 1u);
  now += 1;
  EXPECT_EQ(count(), 2u);
  deleteMonitors();
  EXPECT_EQ(count(), 2u);
  now += 3'000'001;
  EXPECT_EQ(count(), 1u);
}

TEST_F(InputScreenTest, ScreenshotIsAPngOfTheSelectedMonitor) {
  ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "the toolkit cannot open DISPLAY";
  defineTwoMonitors();
  struct Case {
    int index;
    unsigned long colour;
  };
  for (Case c : {Case{1, kRightColor}, Case{0, kLeftColor}}) {
    SCOPED_TRACE(c.index);
    call("selectScreen", rt::Map{{"index", c.index}});
    rt::MethodResult r = call("screenshot");
    ASSERT_TRUE(r.ok());
    ASSERT_TRUE(r.value.isBytes());
    Decoded png(*r.value.asBytes());
    ASSERT_TRUE(png.image);
    EXPECT_EQ(png.width(), 960);
    EXPECT_EQ(png.height(), 1080);
    EXPECT_EQ(png.rgb(10, 10), c.colour);
    EXPECT_EQ(png.rgb(950, 1070), c.colour);
  }
}

TEST_F(InputScreenTest, CursorImageIsFreshForANegativeSinceAndNullForTheSameSerial) {
  defineTwoMonitors();
  std::int64_t now = 0;
  shell::InputChannel channel([&] { return now; });
  auto ask = [&](const std::string& method, rt::Value args = {}) {
    rt::Value out;
    channel.handle(method, args, [&](rt::MethodResult r) { out = std::move(r.value); });
    return out;
  };
  auto cursorSince = [&](std::int64_t since) { return ask("cursorImage", rt::Map{{"since", since}}); };
  // Re-reading the expired monitor list is a round trip on the channel's
  // connection: cursor notifications the server sent before it are then queued.
  auto roundTrip = [&] {
    now += 3'000'001;
    ask("listScreens");
  };

  ask("selectScreen", rt::Map{{"index", 1}});
  rt::Value img = cursorSince(-1);
  ASSERT_TRUE(img.isMap()) << "no cursor image";
  for (const char* key : {"serial", "w", "h", "hx", "hy", "sw"}) EXPECT_TRUE(img.find(key)->isInt()) << key;
  EXPECT_EQ(*img.find("sw")->asInt(), 960);
  Decoded png(*img.find("png")->asBytes());
  ASSERT_TRUE(png.image);
  EXPECT_EQ(png.width(), *img.find("w")->asInt());
  EXPECT_EQ(png.height(), *img.find("h")->asInt());
  std::int64_t serial = *img.find("serial")->asInt();

  // Unchanged cursor: nothing for a caller that has an image; a negative
  // "since" always gets one.
  EXPECT_TRUE(cursorSince(serial).isNull());
  EXPECT_TRUE(cursorSince(0).isNull());
  EXPECT_EQ(*cursorSince(-1).find("serial")->asInt(), serial);

  // The window under the pointer gets another cursor and gives it back: the
  // change is noticed, but the caller already has the image shown now.
  Cursor cross = XCreateFontCursor(dpy_, XC_crosshair);
  XDefineCursor(dpy_, window_, cross);
  XSync(dpy_, False);
  XUndefineCursor(dpy_, window_);
  XSync(dpy_, False);
  roundTrip();
  EXPECT_TRUE(cursorSince(serial).isNull());

  // A real change: a fresh image with another serial.
  XDefineCursor(dpy_, window_, cross);
  XSync(dpy_, False);
  roundTrip();
  rt::Value changed = cursorSince(serial);
  ASSERT_TRUE(changed.isMap()) << "no image after the cursor changed";
  EXPECT_NE(*changed.find("serial")->asInt(), serial);
  EXPECT_TRUE(cursorSince(*changed.find("serial")->asInt()).isNull());
  XUndefineCursor(dpy_, window_);
  XFreeCursor(dpy_, cross);
  XSync(dpy_, False);
}

TEST_F(InputScreenTest, PermissionsAreGrantedWithAConnectionAndXTest) {
  rt::MethodResult r = call("permissions");
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.value, rt::Value(rt::Map{{"screenCapture", true}, {"accessibility", true}, {"overlay", true}}));
}

}  // namespace
}  // namespace vx::test
