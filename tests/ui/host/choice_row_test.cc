// SPDX-License-Identifier: GPL-3.0-or-later
// The request dialog's choice rows under real pointer clicks through the X
// server: a click on the check box itself and a click on its text each flip
// the choice exactly once; the box carries its text as its accessible name.
#include <gtest/gtest.h>
#include <gtkmm/window.h>

#include "app/ui/host/choice_row.h"
#include "tests/support/loop.h"
#include "tests/ui/ui_test_env.h"
// Last: Xlib's macros.
#include "tests/support/x_screen.h"

namespace vx {
namespace {

using namespace std::chrono_literals;

// The centre of a widget in root coordinates.
std::pair<int, int> centreOf(Gtk::Widget& widget) {
  int ox = 0, oy = 0;
  widget.get_toplevel()->get_window()->get_origin(ox, oy);
  int x = 0, y = 0;
  widget.translate_coordinates(*widget.get_toplevel(), 0, 0, x, y);
  auto a = widget.get_allocation();
  return {ox + x + a.get_width() / 2, oy + y + a.get_height() / 2};
}

TEST(ChoiceRow, AClickOnTheBoxOrOnItsTextFlipsTheChoiceOnce) {
  test::initGtk();
  const char* display = g_getenv("DISPLAY");
  ASSERT_TRUE(display) << "needs an X display";
  test::XScreen screen(display);
  ASSERT_TRUE(screen.ready());
  std::vector<bool> reported;
  Gtk::Window window;
  ChoiceRow row("Allow file transfer", false, [&](bool on) { reported.push_back(on); });
  window.add(row);
  window.set_default_size(360, 60);
  window.move(0, 0);
  window.show_all();
  ASSERT_TRUE(test::runLoopUntil([&] { return row.box().get_mapped() && row.box().get_allocated_width() > 1; }, 10s));
  test::runLoopFor(200ms);
  EXPECT_EQ(row.box().get_accessible()->get_name(), "Allow file transfer");

  struct Case {
    const char* what;
    Gtk::Widget* target;
    bool after;
  };
  const Case cases[] = {
      {"the box", &row.box(), true}, {"the text", &row.label(), false}, {"the box again", &row.box(), true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::size_t before = reported.size();
    auto [x, y] = centreOf(*c.target);
    screen.click(x, y);
    ASSERT_TRUE(test::runLoopUntil([&] { return reported.size() > before; }, 10s)) << "the click did nothing";
    test::runLoopFor(200ms);  // a second flip would arrive now
    EXPECT_EQ(reported.size(), before + 1) << "flipped more than once";
    EXPECT_EQ(row.checked(), c.after);
  }
}

}  // namespace
}  // namespace vx
