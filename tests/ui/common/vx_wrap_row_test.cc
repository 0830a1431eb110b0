// SPDX-License-Identifier: GPL-3.0-or-later
// VxWrapRow: children at their natural widths, side by side with the
// spacing, wrapping to a new line (the line spacing below) when the next
// one does not fit; hidden children take no place.
#include "app/ui/common/vx_wrap_row.h"

#include <gtest/gtest.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/window.h>

#include "tests/support/loop.h"
#include "tests/ui/ui_test_env.h"

namespace vx {
namespace {

TEST(VxWrapRow, PlacesChildrenSideBySideAndWrapsWhatDoesNotFit) {
  test::initGtk();
  VxWrapRow row(6, 4);
  std::vector<std::unique_ptr<Gtk::DrawingArea>> items;
  for (int w : {50, 60, 70, 30}) {
    items.push_back(std::make_unique<Gtk::DrawingArea>());
    items.back()->set_size_request(w, w == 70 ? 20 : 10);
    row.add(*items.back());
    items.back()->show();
  }
  row.show();  // GTK measures a hidden widget as 0 by 0
  int min = 0;
  int nat = 0;
  row.get_preferred_width(min, nat);
  EXPECT_EQ(min, 70);
  EXPECT_EQ(nat, 50 + 60 + 70 + 30 + 3 * 6);
  row.get_preferred_height_for_width(nat, min, nat);
  EXPECT_EQ(min, 20) << "one line as high as its highest child";

  Gtk::Window window;
  window.add(row);
  window.set_default_size(130, -1);
  window.show_all();
  ASSERT_TRUE(test::runLoopUntil([&] { return row.get_allocated_width() == 130; }, std::chrono::seconds(5)));
  test::runLoopFor(std::chrono::milliseconds(30));
  auto at = [](Gtk::Widget& w) { return std::pair{w.get_allocation().get_x(), w.get_allocation().get_y()}; };
  // 50 + 6 + 60 fit in 130; 70 goes below; 30 fits beside it.
  EXPECT_EQ(at(*items[0]), (std::pair{0, 0}));
  EXPECT_EQ(at(*items[1]), (std::pair{56, 0}));
  EXPECT_EQ(at(*items[2]), (std::pair{0, 14}));
  EXPECT_EQ(at(*items[3]), (std::pair{76, 19})) << "centred in its line";
  // The window gives the row all its height; what the row asks for at
  // this width is its two lines.
  row.get_preferred_height_for_width(130, min, nat);
  EXPECT_EQ(nat, 10 + 4 + 20);

  items[1]->hide();
  test::runLoopFor(std::chrono::milliseconds(30));
  EXPECT_EQ(at(*items[2]).second, 0) << "the hidden one leaves room";
  window.remove();
}

}  // namespace
}  // namespace vx
