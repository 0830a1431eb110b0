// SPDX-License-Identifier: GPL-3.0-or-later
// The identifier input: the formatter's tables of edits and carets, and the
// field applying them to every edit of a real entry.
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

TEST(VxIdInputFormatter, InsertionsKeepTheCaretAfterTheDigitsJustTyped) {
  struct Case {
    const char* shown;
    int pos;
    const char* typed;
    const char* text;
    int caret;
  };
  const Case cases[] = {
      {"", 0, "8", "8", 1},
      {"845", 3, "8", "845 8", 5},  // past the new group space
      {"845 8", 5, "7", "845 87", 6},
      {"845 870", 7, "4", "845 870 4", 9},
      {"845 870 40", 10, "1", "845 870 401", 11},
      {"845 870 401", 11, "5", "845 870 401", 11},  // a tenth digit is dropped
      {"845 870", 7, " ", "845 870", 7},            // a typed space is dropped
      {"845 870", 2, "9", "849 587 0", 3},          // in the middle
      {"845 870", 3, "9", "845 987 0", 5},          // before a group space
      {"845 870", 4, "9", "845 987 0", 5},          // after it
      {"", 0, "845 870 401", "845 870 401", 11},    // pasted
      {"", 0, "ID: 845-870-401.", "845 870 401", 11},
      {"12", 1, "3456789000", "134 567 892", 10},  // pasted, as many as fit
      {"845 870", 0, "x", "845 870", 0},
  };
  for (const auto& c : cases) {
    const auto edit = VxIdInputFormatter::insert(c.shown, c.pos, c.typed);
    EXPECT_EQ(edit.text, c.text) << c.shown << " + " << c.typed << " at " << c.pos;
    EXPECT_EQ(edit.caret, c.caret) << c.shown << " + " << c.typed << " at " << c.pos;
  }
}

TEST(VxIdInputFormatter, ErasingAGroupSpaceErasesTheDigitTheKeyPointedAt) {
  struct Case {
    const char* shown;
    int start, end, caret;
    const char* text;
    int caret_after;
  };
  const Case cases[] = {
      {"845 870 401", 10, 11, 11, "845 870 40", 10},  // Backspace at the end
      {"845 870 401", 3, 4, 4, "848 704 01", 2},      // Backspace after a space: the 5
      {"845 870 401", 3, 4, 3, "845 704 01", 3},      // Delete before a space: the 8
      {"845 870 401", 1, 2, 2, "858 704 01", 1},      // Backspace in a group
      {"845 870 401", 2, 9, 9, "840 1", 2},           // a selection across groups
      {"845 870 401", 0, 11, 11, "", 0},              // everything selected
      {"845", 3, 3, 3, "845", 3},                     // nothing
      {"845 870", 7, 4, 7, "845", 3},                 // a reversed range
  };
  for (const auto& c : cases) {
    const auto edit = VxIdInputFormatter::erase(c.shown, c.start, c.end, c.caret);
    EXPECT_EQ(edit.text, c.text) << c.shown << " [" << c.start << ", " << c.end << ")";
    EXPECT_EQ(edit.caret, c.caret_after) << c.shown << " [" << c.start << ", " << c.end << ")";
  }
}

class VxIdFieldTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { test::initGtk(); }
};

// The entry's own edits (as its key bindings and paste make them) reach the
// formatter and leave the caret where the formatter put it.
TEST_F(VxIdFieldTest, EveryEditPassesThroughTheFormatterAndTheCaretFollows) {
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
  entry.set_text("");

  // Digit by digit, each at the caret, as a keyboard does.
  for (char digit : std::string("845870401")) {
    int pos = entry.get_position();
    entry.insert_text(std::string(1, digit), -1, pos);
    entry.set_position(pos);
  }
  EXPECT_EQ(field.text(), "845 870 401");
  EXPECT_EQ(entry.get_position(), 11);

  // Backspace after the first space erases the 5.
  entry.set_position(4);
  g_signal_emit_by_name(entry.gobj(), "backspace");
  EXPECT_EQ(field.text(), "848 704 01");
  EXPECT_EQ(entry.get_position(), 2);

  // A selection replaced by a typed digit.
  entry.select_region(1, 6);
  entry.delete_selection();
  EXPECT_EQ(field.text(), "840 1");
  int pos = entry.get_position();
  entry.insert_text("9", -1, pos);
  entry.set_position(pos);
  EXPECT_EQ(field.text(), "894 01");
  EXPECT_EQ(entry.get_position(), 2);

  // Deleting the space between the first two groups (no caret beside it)
  // erases nothing.
  entry.set_text("123456789");
  entry.set_position(0);
  entry.delete_text(3, 4);
  EXPECT_EQ(field.text(), "123 456 789");

  entry.activate();
  EXPECT_EQ(submits, 1);
}

}  // namespace
}  // namespace vx
