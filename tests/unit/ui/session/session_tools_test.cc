// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "app/l10n/app_localizations.h"
#include "app/ui/session/session_tools.h"

namespace vx {
namespace {

using C = SessionCommand;
using R = SessionRight;

// Checks which tools session_tools offers during a session, in what order and in what state. Both
// builders, toolbar() for the bar and floating() for the floating list, turn a SessionFacts value
// into a fresh list of SessionTool. The tests set facts by hand, build a list and compare its
// commands or single entries. A list does not follow later changes of the facts, so it has to be
// built again after each change.
const L10n& en() { return L10n::forLocale("en"); }
const L10n& fr() { return L10n::forLocale("fr"); }

// Reduces a list to its commands, so that one comparison covers presence, absence and order and
// leaves labels and states to other checks.
std::vector<C> commands(const std::vector<SessionTool>& tools) {
  std::vector<C> out;
  for (const auto& t : tools) out.push_back(t.command);
  return out;
}

// Returns a pointer into the given list, or null when the command is not offered. The pointer ends
// with the list: after tools is assigned again, it has to be looked up again.
const SessionTool* find(const std::vector<SessionTool>& tools, C c) {
  for (const auto& t : tools)
    if (t.command == c) return &t;
  return nullptr;
}

// The common starting point: four rights, control in use, one screen. Tests change a copy. The
// control right and canControl are separate facts, since a user who may control can still choose
// to view.
SessionFacts controlling() {
  SessionFacts f;
  f.rights = {R::control, R::files, R::clipboard, R::audio};
  f.canControl = true;
  f.screenCount = 1;
  return f;
}

TEST(SessionTools, TheToolbarOffersWhatTheRightsAndTheSessionAllowInItsOrder) {
  struct Case {
    const char* what;
    SessionFacts facts;
    std::vector<C> tools;
  };
  // Two screens bring in the screen tool. The missing control right removes viewControl,
  // ctrlAltDel, privacy and actions, and the missing clipboard right removes clipboard.
  SessionFacts viewOnly;  // no control right
  viewOnly.rights = {R::files};
  viewOnly.screenCount = 2;
  // viewControl stays here, as the way back to control. The tools that act on the host, such as
  // ctrlAltDel, privacy and actions, go away, but clipboard stays because its right is still
  // granted.
  SessionFacts chosenViewing = controlling();  // control granted, viewing chosen
  chosenViewing.viewOnly = true;
  chosenViewing.canControl = false;
  // Each change adds one tool to the basic list: the record right adds record, the second screen
  // adds screen, and being signed in adds link.
  SessionFacts all = controlling();
  all.rights.push_back(R::record);
  all.screenCount = 2;
  all.loggedIn = true;
  // Copied from all, so peerTrusted is the only difference and the missing link tool can have no
  // other cause.
  SessionFacts trusted = all;
  trusted.peerTrusted = true;
  SessionFacts noPrivacy = controlling();  // a host that cannot blank its screens
  // The plain controlling() row expects the privacy tool without setting this fact, so it is on by
  // default.
  noPrivacy.privacyOffered = false;
  const Case cases[] = {
      {"a host without a privacy screen is not offered one",
       noPrivacy,
       {C::viewControl, C::quality, C::files, C::chat, C::microphone, C::camera, C::ctrlAltDel, C::actions,
        C::screenshot, C::clipboard, C::actualSize, C::fullscreen}},
      {"controlling, one screen",
       controlling(),
       {C::viewControl, C::quality, C::files, C::chat, C::microphone, C::camera, C::ctrlAltDel, C::privacy, C::actions,
        C::screenshot, C::clipboard, C::actualSize, C::fullscreen}},
      {"view only",
       viewOnly,
       {C::screen, C::quality, C::files, C::chat, C::microphone, C::camera, C::screenshot, C::actualSize,
        C::fullscreen}},
      {"viewing by choice",
       chosenViewing,
       {C::viewControl, C::quality, C::files, C::chat, C::microphone, C::camera, C::screenshot, C::clipboard,
        C::actualSize, C::fullscreen}},
      {"every right, two screens, signed in",
       all,
       {C::viewControl, C::screen, C::quality, C::files, C::chat, C::microphone, C::camera, C::ctrlAltDel, C::record,
        C::privacy, C::actions, C::link, C::screenshot, C::clipboard, C::actualSize, C::fullscreen}},
      {"a trusted host is not offered for linking",
       trusted,
       {C::viewControl, C::screen, C::quality, C::files, C::chat, C::microphone, C::camera, C::ctrlAltDel, C::record,
        C::privacy, C::actions, C::screenshot, C::clipboard, C::actualSize, C::fullscreen}},
  };
  for (const auto& c : cases) EXPECT_EQ(commands(session_tools::toolbar(en(), c.facts)), c.tools) << c.what;
}

TEST(SessionTools, LabelsActiveStatesAndTheChatBadge) {
  // The same facts are changed step by step through this test, and later blocks build on the
  // values set before them.
  SessionFacts f = controlling();
  // With a single screen the toolbar has no screen tool, and the lookup below would find nothing.
  f.screenCount = 2;
  f.unreadChat = 3;
  f.micOn = true;
  f.privacyOn = true;
  f.quality = QualityMode::quality;
  auto tools = session_tools::toolbar(en(), f);
  EXPECT_EQ(find(tools, C::viewControl)->label, "Control");
  EXPECT_TRUE(find(tools, C::viewControl)->active);
  EXPECT_EQ(find(tools, C::screen)->label, "Screen 1 of 2");
  EXPECT_FALSE(find(tools, C::screen)->active);
  EXPECT_EQ(find(tools, C::quality)->label, "Quality");
  EXPECT_EQ(find(tools, C::chat)->badge, 3);
  EXPECT_FALSE(find(tools, C::chat)->active);
  EXPECT_TRUE(find(tools, C::microphone)->active);
  EXPECT_FALSE(find(tools, C::camera)->active);
  EXPECT_TRUE(find(tools, C::privacy)->active);
  EXPECT_EQ(find(tools, C::clipboard)->label, "Share my clipboard");
  EXPECT_FALSE(find(tools, C::clipboard)->active) << "the clipboard stays here until the user shares it";
  f.clipboardSharing = true;
  EXPECT_TRUE(find(session_tools::toolbar(en(), f), C::clipboard)->active);

  // unreadChat is still 3 here. The open panel alone brings the badge to 0 and marks the tool as
  // active.
  f.panel = SessionPanel::chat;
  f.viewOnly = true;
  f.canControl = false;
  tools = session_tools::toolbar(en(), f);
  EXPECT_EQ(find(tools, C::chat)->badge, 0) << "no badge while the chat is open";
  EXPECT_TRUE(find(tools, C::chat)->active);
  EXPECT_EQ(find(tools, C::viewControl)->label, "View");
  EXPECT_FALSE(find(tools, C::viewControl)->active);

  // The right has to come first: without it the record tool is not in the list, even while
  // recording is set.
  f.rights.push_back(R::record);
  f.recording = true;
  tools = session_tools::toolbar(en(), f);
  EXPECT_EQ(find(tools, C::record)->label, "Recording");
  EXPECT_TRUE(find(tools, C::record)->active);

  // The view modes say which one is on.
  EXPECT_EQ(find(tools, C::actualSize)->label, "Actual size");
  EXPECT_FALSE(find(tools, C::actualSize)->active);
  EXPECT_EQ(find(tools, C::fullscreen)->label, "Full screen");
  f.actualSize = true;
  f.fullscreen = true;
  // Built in French this time. Once on, fullscreen changes its label to the way out, while
  // actualSize keeps its label and shows its state only through active.
  tools = session_tools::toolbar(fr(), f);
  EXPECT_TRUE(find(tools, C::actualSize)->active);
  EXPECT_EQ(find(tools, C::actualSize)->label, "Taille réelle");
  EXPECT_TRUE(find(tools, C::fullscreen)->active);
  EXPECT_EQ(find(tools, C::fullscreen)->label, "Quitter le plein écran");
}

// The floating list has its own order and its own entries: lock and end appear here and not in the
// toolbar, while ctrlAltDel, actualSize and fullscreen are left out.
TEST(SessionTools, TheFloatingListEndsWithEndAndMarksLiveStreams) {
  SessionFacts f = controlling();
  f.rights.push_back(R::record);
  f.cameraOn = true;
  f.unreadChat = 2;
  auto tools = session_tools::floating(en(), f);
  EXPECT_EQ(commands(tools),
            (std::vector<C>{C::viewControl, C::quality, C::files, C::chat, C::microphone, C::camera, C::screenshot,
                            C::privacy, C::lock, C::actions, C::record, C::clipboard, C::end}));
  // The end entry is the last one and is marked as dangerous, apart from the tools that can be
  // switched back.
  EXPECT_TRUE(tools.back().danger);
  EXPECT_EQ(tools.back().label, "End session");
  // A camera that is sending is marked through live; the microphone is off in these facts and must
  // stay unmarked.
  EXPECT_TRUE(find(tools, C::camera)->live);
  EXPECT_FALSE(find(tools, C::microphone)->live);
  EXPECT_EQ(find(tools, C::chat)->badge, 2);
  // The floating list takes the open chat from this fact, where the toolbar test sets panel. The
  // count of 2 unread messages stays in the facts, but the badge is dropped.
  f.floatingChatOpen = true;
  tools = session_tools::floating(en(), f);
  EXPECT_EQ(find(tools, C::chat)->badge, 0);
  EXPECT_TRUE(find(tools, C::chat)->active);
}

}  // namespace
}  // namespace vx
