// SPDX-License-Identifier: GPL-3.0-or-later
// The rules of the session panels that need no window: remote paths, the
// transfer list's words and bar, the statistics lines and where the
// floating control's pieces go.
#include <gtest/gtest.h>

#include "app/l10n/app_localizations.h"
#include "app/services/desktop/dock_snapper.h"
#include "app/ui/session/floating_layout.h"
#include "app/ui/session/remote_paths.h"
#include "app/ui/session/stats_overlay.h"
#include "app/ui/session/transfer_row.h"

namespace vx {
namespace {

namespace fl = floating_layout;

TEST(RemotePaths, JoinAndParentUseTheHostsSeparator) {
  struct Case {
    const char* base;
    const char* name;
    const char* joined;
  };
  // The separator is taken from the base path: a backslash for "C:\", a slash for "/home". A base
  // that already ends in its separator gets no second one, and an empty base gives the bare name.
  const Case joins[] = {{"", "home", "home"},           {"/", "home", "/home"},
                        {"/home", "ann", "/home/ann"},  {"/home/", "ann", "/home/ann"},
                        {"C:\\", "Users", "C:\\Users"}, {"C:\\Users", "ann", "C:\\Users\\ann"}};
  for (const auto& c : joins) EXPECT_EQ(remote_paths::join(c.base, c.name), c.joined) << c.base;
  struct Parent {
    const char* path;
    const char* parent;
  };
  // A trailing separator is ignored, so "/home/ann/" and "/home/ann" have the same parent. An
  // empty result means the top: "/home" gives "", not "/", and a path with no separator, such as
  // "docs", gives "" too.
  const Parent parents[] = {{"/home/ann", "/home"},
                            {"/home", ""},
                            {"/home/ann/", "/home"},
                            {"/", ""},
                            {"C:\\Users", "C:"},
                            {"C:\\Users\\", "C:"},
                            {"", ""},
                            {"docs", ""}};
  for (const auto& c : parents) EXPECT_EQ(remote_paths::parent(c.path), c.parent) << c.path;
}

TEST(TransferRowRules, TheWordsAndTheBarForEachStatus) {
  struct Case {
    TransferStatus status;
    std::uint64_t offset, size;
    const char* text;
    double progress;
    bool red;
  };
  // Units step by 1024: 1048576 bytes read "1.0 Mo" and 5000 bytes, about 4.9 Ko, read "5 Ko",
  // while 1000 is still below the step and stays "1000 o". Progress is offset over size, 1048576 /
  // 4194304 = 0.25. A size of 0 must not be divided by, and an offset past the size stops at 1.
  const Case cases[] = {
      {TransferStatus::pending, 0, 2048, "0 o / 2 Ko", 0, false},
      {TransferStatus::running, 1048576, 4194304, "1.0 Mo / 4.0 Mo", 0.25, false},
      {TransferStatus::done, 4194304, 4194304, "4.0 Mo / 4.0 Mo", 1, false},
      {TransferStatus::failed, 512, 1024, "512 o / 1 Ko", 0.5, true},
      {TransferStatus::cancelled, 300, 0, "300 o / 0 o", 0, true},       // unknown size: no bar
      {TransferStatus::running, 5000, 1000, "5 Ko / 1000 o", 1, false},  // clamped
  };
  for (const auto& c : cases) {
    FileTransfer t;
    t.status = c.status;
    t.offset = c.offset;
    t.size = c.size;
    EXPECT_EQ(TransferRow::progressText(t, L10n::forLocale("en")), c.text);
    EXPECT_DOUBLE_EQ(TransferRow::progress(t), c.progress) << c.text;
    EXPECT_EQ(TransferRow::failed(t), c.red) << c.text;
  }
  // French writes its decimal comma.
  FileTransfer t;
  // The size is 60 × 1048576 bytes, hence "60,0 Mo".
  t.offset = 1048576;
  t.size = 62914560;
  EXPECT_EQ(TransferRow::progressText(t, L10n::forLocale("fr")), "1,0 Mo / 60,0 Mo");
}

TEST(TransferRowRules, WhatTheRowSaysAndWhetherItOffersRetryInBothLanguages) {
  namespace r = FileTransferReason;
  struct Case {
    TransferStatus status;
    const char* reason;
    bool own;
    const char* en;
    const char* fr;
    bool retry;
  };
  // Retry is offered for a failed or cancelled transfer that is the user's own, unless the reason
  // is that the file was not found. A reason can outweigh the status in the wording: a cancelled
  // transfer with kNotFound reads as failed. An unknown code falls back to a general sentence and
  // can still be retried.
  const Case cases[] = {
      {TransferStatus::running, "", true, "", "", false},
      {TransferStatus::running, r::kResuming, true, "Resuming…", "Reprise…", false},
      {TransferStatus::pending, r::kQueued, true, "Waiting for a free slot", "En attente d'une place libre", false},
      {TransferStatus::cancelled, "", true, "Cancelled", "Annulé", true},
      {TransferStatus::failed, r::kDiskFull, true, "Failed: disk full", "Échec : disque plein", true},
      {TransferStatus::cancelled, r::kNotFound, true, "Failed: file not found", "Échec : fichier introuvable", false},
      {TransferStatus::failed, r::kStalled, false, "Failed: nothing arrived for too long",
       "Échec : plus rien n'arrive depuis trop longtemps", false},  // the peer's request: its to retry
      {TransferStatus::failed, "some_future_code", true, "Failed: data went missing on the way",
       "Échec : des données se sont perdues en route", true},  // never a raw code
      {TransferStatus::done, "", true, "", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.en);
    FileTransfer t;
    t.status = c.status;
    t.reason = c.reason;
    // An empty remotePath is what marks a transfer as requested by the peer.
    t.remotePath = c.own ? "/srv/report.pdf" : "";
    EXPECT_EQ(TransferRow::statusText(t, L10n::forLocale("en")), c.en);
    EXPECT_EQ(TransferRow::statusText(t, L10n::forLocale("fr")), c.fr);
    EXPECT_EQ(TransferRow::retryable(t), c.retry);
  }
}

TEST(StatsOverlayLines, SizeRateCodecEncryptionAndDuration) {
  SessionStats s;
  s.width = 1920;
  s.height = 1080;
  s.fps = 30;
  s.kbps = 4250;
  s.codec = "H264";
  // The rate is given in kbps and shown in Mbit/s with one decimal: 4250 becomes 4.2. The 75
  // seconds become 01:15.
  auto en = StatsOverlay::lines(L10n::forLocale("en"), s, std::chrono::seconds(75));
  EXPECT_EQ(en[0], "1920 x 1080, 30 fps");
  EXPECT_EQ(en[1], "4.2 Mbit/s, H264");
  EXPECT_EQ(en[2], "End-to-end encrypted");
  EXPECT_EQ(en[3], "01:15");
  // With no codec name the rate line ends in "..." instead of leaving a gap after the comma.
  s.codec.clear();
  auto fr = StatsOverlay::lines(L10n::forLocale("fr"), s, std::chrono::seconds(75));
  EXPECT_EQ(fr[0], "1920 x 1080, 30 i/s");
  EXPECT_EQ(fr[1], "4.2 Mbit/s, ...");
  EXPECT_EQ(fr[2], "Chiffré de bout en bout");
  EXPECT_EQ(fr[3], en[3]);
}

TEST(FloatingLayout, TheStripStandsBesideItsEdgeInsideTheArea) {
  EXPECT_DOUBLE_EQ(fl::stripLength(12), 606);
  const DockSize area{1000, 700};
  // Against the left edge the strip stays between 12 and 82 from the top.
  for (double y : {0.0, 100.0, 326.0, 500.0, 652.0}) {
    // The upper bound follows from the sizes: 700 high, less the 606 of the strip and the inset of
    // 12, leaves 82. The tested positions go down to 652, where a mark 48 high touches the bottom
    // of the area.
    auto r = fl::strip({12, y}, DockEdge::left, 12, area);
    EXPECT_GE(r.y, 12) << y;
    EXPECT_LE(r.y, 82) << y;
    EXPECT_DOUBLE_EQ(r.x, 12);
    EXPECT_DOUBLE_EQ(r.width, 56);
    EXPECT_DOUBLE_EQ(r.height, 606);
  }
  // Against the right edge it ends where the mark ends; against the bottom
  // it is horizontal, its bottom on the mark's.
  auto right = fl::strip({940, 300}, DockEdge::right, 3, area);
  // The mark is 48 wide and the strip 56, so the strip starts 8 further left, at 932, for both to
  // end at 988. That is 12 short of the area's right side.
  EXPECT_DOUBLE_EQ(right.x, 940 + 48 - 56);
  auto bottom = fl::strip({400, 640}, DockEdge::bottom, 3, area);
  EXPECT_DOUBLE_EQ(bottom.width, fl::stripLength(3));
  EXPECT_DOUBLE_EQ(bottom.y + bottom.height, 640 + 48);
  // A strip longer than the area starts at the inset.
  EXPECT_DOUBLE_EQ(fl::strip({12, 300}, DockEdge::left, 12, {1000, 400}).y, 12);
}

// The chat opens on the side of the strip that faces away from the docked edge, with a gap of 8.
TEST(FloatingLayout, TheChatStandsBesideTheStripAndInsideTheArea) {
  const DockSize area{1000, 700};
  auto leftStrip = fl::strip({12, 300}, DockEdge::left, 5, area);
  auto chat = fl::chat(leftStrip, DockEdge::left, area);
  EXPECT_DOUBLE_EQ(chat.x, leftStrip.x + leftStrip.width + 8);
  EXPECT_DOUBLE_EQ(chat.y, leftStrip.y);
  auto rightStrip = fl::strip({940, 300}, DockEdge::right, 5, area);
  // Here the panel's own width of 300 counts as well, since it lies to the left of the strip: 932
  // - 8 - 300 = 624.
  EXPECT_DOUBLE_EQ(fl::chat(rightStrip, DockEdge::right, area).x, rightStrip.x - 8 - 300);
  // Near the bottom the panel is pushed back up inside.
  auto low = fl::chat(fl::strip({12, 640}, DockEdge::left, 2, area), DockEdge::left, area);
  // The panel is 380 high, so the lowest top that keeps the inset of 12 is 308.
  EXPECT_DOUBLE_EQ(low.y, 700 - 380 - 12);
}

TEST(FloatingLayout, DefaultDockAndReleaseSnapToAnEdge) {
  const DockSize area{1000, 700};
  auto d = fl::defaultDock(area);
  // The default is a snap like any other, started from x = 940 and y = 294, so it obeys the same
  // rules as a position the user chose.
  EXPECT_EQ(d, DockSnapper::snap({1000 - 48 - 12, 700 * 0.42}, {48, 48}, area));
  EXPECT_EQ(d.edge, DockEdge::right);
  // Released in the middle, moving left fast: it lands on the left edge.
  auto flung = fl::release({480, 320}, {-4000, 0}, area);
  EXPECT_EQ(flung.edge, DockEdge::left);
  // The speed moves the release point before the snap: -4000 shifts x by -320, from 480 to 160.
  // From there the left edge is closer than the top, which is 320 away.
  EXPECT_EQ(flung, DockSnapper::snap({480 - 320, 320}, {48, 48}, area));
  // Released still near the top: the top edge.
  EXPECT_EQ(fl::release({500, 30}, {0, 0}, area).edge, DockEdge::top);
}

}  // namespace
}  // namespace vx
