// SPDX-License-Identifier: GPL-3.0-or-later
// The history page over a fake history: empty state, one row per record in
// the source's order with its texts and badges, clearing, the language
// switch, and screenshots in both languages and brightnesses.
#include "app/ui/history/history_screen.h"

#include <gtest/gtest.h>
#include <gtkmm/window.h>

#include "app/l10n/app_localizations.h"
#include "app/l10n/app_localizations_en.h"
#include "app/ui/util/formatters.h"
#include "tests/support/fake_history_source.h"
#include "tests/support/loop.h"
#include "tests/ui/ui_test_env.h"

namespace vx {
namespace {

// Checks the history page by building it over a fake source and reading back its widgets, texts
// and badges. The record builder feeds a fixed four-entry sample into the source; a screen built
// over that source shows either rows with a clear button or an empty state, the other side being
// null or empty. Records are assigned before a screen exists, while later changes go through the
// source's set() or the locale state, and the screen must follow them. Text checks build the
// screen with the UTC zone, so expected times do not depend on the machine's zone.
SessionRecord record(std::string id, std::string name, SessionDirection dir, const char* startedUtc,
                     std::int64_t seconds, Transport transport) {
  SessionRecord r;
  // Must run before the move below, which leaves id unspecified.
  r.id = id + "-rec";
  r.remoteVxId = std::move(id);
  r.remoteName = std::move(name);
  r.direction = dir;
  r.startedAt = DateTime::parse(startedUtc).value().toLocal();
  r.durationS = seconds;
  r.transport = transport;
  return r;
}

// Each entry covers a case: a plain name, an empty name, a name with its own comma beside an
// unknown transport, and a time one minute before the new year. The tests index into this order.
std::vector<SessionRecord> sampleHistory() {
  return {
      record("123456782", "Front desk", SessionDirection::outgoing, "2026-03-29T14:05:00Z", 61, Transport::p2p),
      record("987654324", "", SessionDirection::incoming, "2026-03-28T09:30:00Z", 0, Transport::relay),
      record("555000111", "North office, annex", SessionDirection::incoming, "2026-02-01T18:45:00Z", 3600,
             Transport::unknown),
      record("111222333", "Laptop", SessionDirection::outgoing, "2025-12-31T23:59:00Z", 120, Transport::relay),
  };
}

// Suite setup initialises GTK before the fixture is constructed, which matters because the window
// is a member. Screens are locals of the test bodies, so they are destroyed before the window,
// source and locale they use.
class HistoryScreenTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { test::initGtk(); }
  void SetUp() override {
    theme_.applyNow(false);
    window_.set_default_size(900, 560);
    window_.get_style_context()->add_class("vx-root");
  }
  // Needed where a test checks mapping, since a screen that was never put in a shown window is not
  // mapped. The extra 30 ms lets pending layout and drawing run.
  void mount(HistoryScreen& screen) {
    window_.add(screen);
    window_.show_all();
    test::runLoopUntil([&] { return screen.get_mapped(); });
    test::runLoopFor(std::chrono::milliseconds(30));
  }

  VxThemeManager theme_;
  Gtk::Window window_;
  test::FakeHistorySource source_;
  LocaleState locale_{"en"};
};

TEST_F(HistoryScreenTest, WithoutRecordsShowsTheEmptyStateAndNoClearButton) {
  HistoryScreen screen(source_, locale_, "UTC");
  EXPECT_EQ(screen.title().get_text(), "History");
  EXPECT_TRUE(screen.title().get_style_context()->has_class("vx-headline-small"));
  ASSERT_NE(screen.emptyState(), nullptr);
  EXPECT_EQ(screen.emptyState()->label().get_text(), "No session yet.");
  EXPECT_EQ(screen.emptyState()->icon().kind(), VxIconKind::clock);
  EXPECT_EQ(screen.clearButton(), nullptr);
  EXPECT_TRUE(screen.rows().empty());
  EXPECT_EQ(screen.property_margin(), 24);
}

TEST_F(HistoryScreenTest, ListsOneRowPerRecordInTheSourcesOrder) {
  source_.records = sampleHistory();
  HistoryScreen screen(source_, locale_, "UTC");
  // Fatal on purpose: the loop below indexes four rows.
  ASSERT_EQ(screen.rows().size(), 4u);
  EXPECT_EQ(screen.emptyState(), nullptr);
  ASSERT_NE(screen.clearButton(), nullptr);
  EXPECT_EQ(screen.clearButton()->label(), "Clear history");

  struct Expected {
    const char* peer;
    const char* time;
    const char* direction;
    const char* transport;
    VxBadgeTone transportTone;
    VxIconKind arrow;
    const char* duration;
  };
  // The empty name leaves just the grouped ID, with no leading comma. The unknown transport reads
  // "Direct" with the ok tone, the same as peer to peer.
  const Expected expected[] = {
      {"Front desk, 123 456 782", "Mar 29, 2026 14:05", "Outgoing", "Direct", VxBadgeTone::ok, VxIconKind::arrowUpRight,
       "2 min"},
      {"987 654 324", "Mar 28, 2026 09:30", "Incoming", "Via relay", VxBadgeTone::warn, VxIconKind::arrowDownLeft,
       "< 1 min"},
      {"North office, annex, 555 000 111", "Feb 1, 2026 18:45", "Incoming", "Direct", VxBadgeTone::ok,
       VxIconKind::arrowDownLeft, "60 min"},
      {"Laptop, 111 222 333", "Dec 31, 2025 23:59", "Outgoing", "Via relay", VxBadgeTone::warn,
       VxIconKind::arrowUpRight, "2 min"},
  };
  for (std::size_t i = 0; i < 4; ++i) {
    const auto& row = *screen.rows()[i];
    const auto& e = expected[i];
    EXPECT_EQ(row.peerText(), e.peer) << i;
    EXPECT_EQ(row.timeText(), e.time) << i;
    EXPECT_EQ(row.directionBadge().get_text(), e.direction) << i;
    // Blue for both directions; the text and the arrow tell them apart.
    EXPECT_EQ(row.directionBadge().tone(), VxBadgeTone::blue) << i;
    EXPECT_EQ(row.transportBadge().get_text(), e.transport) << i;
    EXPECT_EQ(row.transportBadge().tone(), e.transportTone) << i;
    EXPECT_EQ(row.arrow(), e.arrow) << i;
    EXPECT_EQ(row.durationText(), e.duration) << i;
  }
}

// Whole minutes round up from 60 s on: 60 gives 1, 61 gives 2, 3599 gives 60 and 3601 gives 61.
// Below 60, zero included, the text is "< 1 min".
TEST_F(HistoryScreenTest, DurationIsUnderAMinuteOrInMinutesRoundedUpInBothLanguages) {
  struct Case {
    long long seconds;
    const char* text;
  };
  // The French form is the same text.
  const Case cases[] = {{0, "< 1 min"}, {1, "< 1 min"},   {59, "< 1 min"}, {60, "1 min"},
                        {61, "2 min"},  {3599, "60 min"}, {3601, "61 min"}};
  for (const char* locale : {"en", "fr"}) {
    for (const auto& c : cases)
      EXPECT_EQ(HistoryRow::minutesText(L10n::forLocale(locale), c.seconds), c.text) << locale << " " << c.seconds;
  }
}

TEST_F(HistoryScreenTest, ClearAsksTheSourceAndTheEmptyStateReplacesTheList) {
  source_.records = sampleHistory();
  HistoryScreen screen(source_, locale_, "UTC");
  mount(screen);
  screen.clearButton()->button().clicked();
  ASSERT_TRUE(test::runLoopUntil([&] { return source_.clearCalls == 1; }));
  // Asked for again rather than kept from before the click, because the button is gone once the
  // list is empty.
  EXPECT_EQ(screen.clearButton(), nullptr);
  ASSERT_NE(screen.emptyState(), nullptr);
  EXPECT_TRUE(screen.emptyState()->get_mapped());
  EXPECT_TRUE(screen.rows().empty());
  source_.set(sampleHistory());  // records arriving later bring the list back
  // Checked without running the loop, so the screen has to rebuild its rows within set().
  EXPECT_EQ(screen.rows().size(), 4u);
  EXPECT_NE(screen.clearButton(), nullptr);
}

TEST_F(HistoryScreenTest, LanguageChangeRedrawsEveryText) {
  source_.records = sampleHistory();
  HistoryScreen screen(source_, locale_, "UTC");
  locale_.setLocale("fr");
  EXPECT_EQ(screen.title().get_text(), "Historique");
  EXPECT_EQ(screen.clearButton()->label(), "Effacer l'historique");
  // Row 1 is incoming over a relay and row 0 outgoing and direct, so the two cover both wordings
  // of each badge.
  const auto& row = *screen.rows()[1];
  EXPECT_EQ(row.directionBadge().get_text(), "Entrante");
  EXPECT_EQ(row.transportBadge().get_text(), "Via relais");
  EXPECT_EQ(row.timeText(), "28 mars 2026 09:30");
  EXPECT_EQ(screen.rows()[0]->transportBadge().get_text(), "En direct");
  EXPECT_EQ(screen.rows()[0]->directionBadge().get_text(), "Sortante");
  // Emptied after the switch, so the empty state must be created in the current language.
  source_.set({});
  EXPECT_EQ(screen.emptyState()->label().get_text(), "Aucune session pour le moment.");
}

// Two languages, two brightnesses and filled or empty give eight images, with names such as
// history_empty_fr_dark. Just the file's existence is checked, not its pixels.
TEST_F(HistoryScreenTest, ScreenshotsInBothLanguagesAndBrightnesses) {
  for (const char* lang : {"en", "fr"}) {
    for (bool dark : {false, true}) {
      for (bool empty : {false, true}) {
        theme_.applyNow(dark);
        locale_.setLocale(lang);
        source_.records = empty ? std::vector<SessionRecord>{} : sampleHistory();
        Gtk::Window window;
        window.set_default_size(900, 560);
        window.get_style_context()->add_class("vx-root");
        // A zone other than UTC shifts the times shown: 23:59 UTC on 31 December 2025 becomes
        // 00:59 on 1 January 2026. Declared after the window, the screen is destroyed first.
        HistoryScreen screen(source_, locale_, "Europe/Paris");
        window.add(screen);
        window.show_all();
        ASSERT_TRUE(test::runLoopUntil([&] { return screen.get_mapped(); }));
        test::runLoopFor(std::chrono::milliseconds(60));
        const std::string name = std::string("history_") + (empty ? "empty_" : "") + lang + (dark ? "_dark" : "_light");
        const auto path = test::saveScreenshot(window, name);
        EXPECT_TRUE(g_file_test(path.c_str(), G_FILE_TEST_EXISTS)) << path;
      }
    }
  }
}

}  // namespace
}  // namespace vx
