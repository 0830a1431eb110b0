// SPDX-License-Identifier: GPL-3.0-or-later
// The identifier input: the formatter's table of edits, and the field
// applying it to every edit of a real entry.
#include "app/ui/common/id_input.h"

#include <gtest/gtest.h>
#include <gtkmm/window.h>

#include "app/ui/common/vx_id_field.h"
#include "tests/support/loop.h"
#include "tests/ui/ui_test_env.h"

namespace vx {
namespace {

TEST(VxIdInputFormatter, KeepsNineDigitsGroupedByThreesWithTheCaretAtTheEnd) {
  struct Case {
    const char* edited;
    const char* text;
  };
  const Case cases[] = {
      {"", ""},
      {"1", "1"},
      {"123", "123"},
      {"1234", "123 4"},
      {"123 4567", "123 456 7"},
      {"123456789", "123 456 789"},
      {"123-456-789", "123 456 789"},
      {"1234567890", "123 456 789"},
      {"123 456 7890", "123 456 789"},
      {"123 456 789a", "123 456 789"},
      {"123456 789", "123 456 789"},  // the space between two groups deleted
      {"abc", ""},
      {" 1 2 3 ", "123"},
      {"１２３", ""},  // full-width digits are not ASCII digits
      {"12\n3\t45", "123 45"},
  };
  for (const auto& c : cases) {
    const auto edit = VxIdInputFormatter::format(c.edited);
    EXPECT_EQ(edit.text, c.text) << c.edited;
    EXPECT_EQ(edit.caret, static_cast<int>(edit.text.size())) << c.edited;
  }
}

class VxIdFieldTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { test::initGtk(); }
};

TEST_F(VxIdFieldTest, EveryEditPassesThroughTheFormatter) {
  int submits = 0;
  VxIdField field([&] { ++submits; });
  Gtk::Window window;
  window.add(field);
  window.show_all();
  Gtk::Entry& entry = field.entry();
  EXPECT_EQ(entry.get_placeholder_text(), "___ ___ ___");
  EXPECT_EQ(entry.get_input_purpose(), Gtk::INPUT_PURPOSE_DIGITS);

  field.setText("12-34 56 78 9");
  EXPECT_EQ(field.text(), "123 456 789");

  // Typing a tenth digit or a letter at the end leaves the text unchanged.
  for (const char* typed : {"0", "x"}) {
    int pos = entry.get_text_length();
    entry.insert_text(typed, -1, pos);
    EXPECT_EQ(field.text(), "123 456 789") << typed;
  }

  // Deleting the space between the first two groups is undone by regrouping.
  entry.delete_text(3, 4);
  EXPECT_EQ(field.text(), "123 456 789");
  test::runLoopFor(std::chrono::milliseconds(20));
  EXPECT_EQ(entry.get_position(), entry.get_text_length());

  entry.set_text("");
  int pos = 0;
  entry.insert_text("4567", -1, pos);
  EXPECT_EQ(field.text(), "456 7");
  test::runLoopFor(std::chrono::milliseconds(20));
  EXPECT_EQ(entry.get_position(), 5);

  entry.activate();
  EXPECT_EQ(submits, 1);
}

}  // namespace
}  // namespace vx
