// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "app/l10n/app_localizations.h"
#include "app/ui/host/host_texts.h"

namespace vx {
namespace {

using R = SessionRight;
using std::chrono::seconds;

// The texts are checked in both languages through these two helpers. They return references, so
// they rely on forLocale handing out objects that outlive the call.
const L10n& en() { return L10n::forLocale("en"); }
const L10n& fr() { return L10n::forLocale("fr"); }

// Facts for one peer whose ID, platform and duration are fixed, so that a test varies only name,
// rights and phase. The 125 seconds are what the expected texts show as 02:05. The braces fill the
// members by position, so reordering HostedFacts or RemotePeer would break this helper.
HostedFacts facts(std::string name, std::vector<SessionRight> rights, SessionPhase phase = SessionPhase::connected) {
  return {RemotePeer{"123456782", std::move(name), "FD", "", "linux"}, phase, std::move(rights), seconds(125)};
}

TEST(HostTexts, TheBannerSaysWhoAndHowForEachRightsSet) {
  struct Case {
    HostedFacts f;
    const char* english;
    const char* french;
  };
  // The control right alone decides between "controlled" and "watched"; a peer with only the files
  // right is still watching. With no name the ID stands by itself, without the "· ID" label. In
  // both phases tested other than connected, the text says "Connecting" whatever the rights are.
  const Case cases[] = {
      {facts("Front desk", {R::control, R::files}), "Your screen is controlled by Front desk · ID 123 456 782",
       "Votre écran est contrôlé par Front desk · ID 123 456 782"},
      {facts("", {R::control}), "Your screen is controlled by 123 456 782", "Votre écran est contrôlé par 123 456 782"},
      {facts("", {R::files}), "Your screen is being watched by 123 456 782", "Votre écran est observé par 123 456 782"},
      {facts("", {}), "Your screen is being watched by 123 456 782", "Votre écran est observé par 123 456 782"},
      {facts("Ann", {R::control}, SessionPhase::connecting), "Connecting Ann · ID 123 456 782",
       "Connexion Ann · ID 123 456 782"},
      {facts("", {R::control}, SessionPhase::reconnecting), "Connecting 123 456 782", "Connexion 123 456 782"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(host_texts::banner(en(), c.f), c.english);
    EXPECT_EQ(host_texts::banner(fr(), c.f), c.french);
  }
  // A peer with neither name nor ID has an empty display name, with no placeholder put in its
  // place.
  HostedFacts none;
  EXPECT_EQ(host_texts::displayName(none.peer), "");
}

TEST(HostTexts, TheMiniViewAndTheCardLines) {
  // The small view's title names the peer without the ID, which moves to the details line. There
  // 125 seconds reads 02:05 (2 × 60 + 5), and the count of other sessions is left out when it is
  // 0.
  EXPECT_EQ(host_texts::miniTitle(en(), facts("Ann", {R::control})), "Your screen is controlled by Ann");
  EXPECT_EQ(host_texts::miniTitle(fr(), facts("", {R::files})), "Votre écran est observé par 123 456 782");
  EXPECT_EQ(host_texts::miniDetails(en(), facts("Ann", {R::control}), 2), "ID 123 456 782, 02:05, 2 more");
  EXPECT_EQ(host_texts::miniDetails(fr(), facts("Ann", {R::control}), 1), "ID 123 456 782, 02:05, 1 autre(s)");
  EXPECT_EQ(host_texts::miniDetails(en(), facts("Ann", {R::control}), 0), "ID 123 456 782, 02:05");
  EXPECT_EQ(host_texts::cardDetails(en(), facts("Ann", {})), "ID 123 456 782, 02:05");
  // While the session is still connecting, the phase takes the place of the duration.
  EXPECT_EQ(host_texts::cardDetails(fr(), facts("Ann", {}, SessionPhase::connecting)), "ID 123 456 782, Connexion");
  EXPECT_EQ(host_texts::cameraCaption(en(), facts("Ann", {}).peer), "Ann's camera");
  EXPECT_EQ(host_texts::cameraCaption(fr(), facts("", {}).peer), "Caméra de 123 456 782");
}

// "Viewing" stands in when control is absent, even for an empty rights list, so the row of badges
// is never empty in that case. Control is the one badge in blue.
TEST(HostTexts, BadgesShowViewingWithoutControlThenEachRightInOrder) {
  using B = host_texts::Badge;
  EXPECT_EQ(host_texts::rightBadges(en(), {R::files}),
            (std::vector<B>{{"Viewing", VxBadgeTone::grey}, {"Files", VxBadgeTone::grey}}));
  EXPECT_EQ(host_texts::rightBadges(fr(), {R::control, R::clipboard, R::audio, R::record}),
            (std::vector<B>{{"Contrôle", VxBadgeTone::blue},
                            {"Presse-papiers", VxBadgeTone::grey},
                            {"Audio", VxBadgeTone::grey},
                            {"Enregistrement", VxBadgeTone::grey}}));
  EXPECT_EQ(host_texts::rightBadges(en(), {}), (std::vector<B>{{"Viewing", VxBadgeTone::grey}}));
}

TEST(HostTexts, APeerMovingAFileIsNamedInTheBannerAndTheMiniView) {
  struct Case {
    const char* downloading;
    const char* sending;
    SessionPhase phase;
    const char* english;
    const char* french;
  };
  // When files move both ways, the download is the one named, as the third row shows. In the last
  // row a download is set but the session is reconnecting, so the line is empty.
  const Case cases[] = {
      {"report.pdf", "", SessionPhase::connected, "Ann is downloading report.pdf", "Ann télécharge report.pdf"},
      {"", "setup.sh", SessionPhase::connected, "Ann is sending you setup.sh", "Ann vous envoie setup.sh"},
      {"a.txt", "b.txt", SessionPhase::connected, "Ann is downloading a.txt", "Ann télécharge a.txt"},
      {"a.txt", "", SessionPhase::reconnecting, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.english);
    HostedFacts f = facts("Ann", {R::control, R::files}, c.phase);
    f.peerDownloading = c.downloading;
    f.peerSending = c.sending;
    EXPECT_EQ(host_texts::filesLine(en(), f), c.english);
    EXPECT_EQ(host_texts::filesLine(fr(), f), c.french);
    // Rows with an empty line are skipped, because the texts below then fall back to their usual
    // form. A moving file replaces the whole details line of the small view, ID and duration
    // included, whereas the banner keeps its sentence and appends the file after a separator.
    if (*c.english) {
      EXPECT_EQ(host_texts::miniDetails(en(), f, 0), c.english);
      EXPECT_EQ(host_texts::banner(fr(), f),
                std::string("Votre écran est contrôlé par Ann · ID 123 456 782 · ") + c.french);
    }
  }
}

}  // namespace
}  // namespace vx
