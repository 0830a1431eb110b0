// SPDX-License-Identifier: GPL-3.0-or-later
#include "protocol/enums.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vx {
namespace {

// Every value's name, in declaration order, and back again.
template <class E>
void expectNames(const std::vector<std::string>& names) {
  const auto values = allValues<E>();
  // Fatal on a mismatch, because the loop indexes values by the length of names. It also catches a
  // value added without its name being listed here.
  ASSERT_EQ(values.size(), names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    SCOPED_TRACE(names[i]);
    // The numeric value must equal the position, so the enum starts at 0 and has no gaps.
    EXPECT_EQ(static_cast<std::size_t>(values[i]), i);
    EXPECT_EQ(toName(values[i]), names[i]);
    EXPECT_EQ(enumFromName<E>(names[i]), values[i]);
  }
}

TEST(Enums, NamesAreTheWireFormInDeclarationOrder) {
  expectNames<SessionRight>({"control", "files", "clipboard", "audio", "record"});
  expectNames<SessionRole>({"host", "client"});
  // SessionRecord does not use these two names in its JSON: it writes "in" and "out".
  expectNames<SessionDirection>({"incoming", "outgoing"});
  expectNames<SessionPhase>(
      {"idle", "requesting", "waitingAcceptance", "connecting", "connected", "reconnecting", "ended", "failed"});
  expectNames<QualityMode>({"fluid", "balanced", "quality"});
  expectNames<Transport>({"p2p", "relay", "unknown"});
  expectNames<MouseButton>({"left", "right", "middle"});
  expectNames<TransferDirection>({"upload", "download"});
  expectNames<TransferStatus>({"pending", "running", "done", "failed", "cancelled"});
  expectNames<ProofResult>({"invalid", "session", "permanent", "trusted"});
  expectNames<SignalingStatus>({"disconnected", "connecting", "connected"});
}

TEST(Enums, NamesMatchExactlyOrNotAtAll) {
  // Lookup neither folds case nor trims spaces, and a prefix or abbreviation finds nothing.
  for (const char* name : {"Control", "CONTROL", " control", "control ", "", "ctrl"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(sessionRightFromName(name), std::nullopt);
  }
  EXPECT_EQ(enumFromName<SessionPhase>("waiting_acceptance"), std::nullopt);
  EXPECT_EQ(sessionRightFromName("record"), SessionRight::record);
}

// Unlike a right, a transport has a value for the unknown case, so the lookup returns that value
// and not an empty optional. Case still matters: "P2P" is unknown.
TEST(Enums, UnknownTransportNamesReadAsUnknown) {
  EXPECT_EQ(transportFromName("relay"), Transport::relay);
  EXPECT_EQ(transportFromName("p2p"), Transport::p2p);
  EXPECT_EQ(transportFromName("turn"), Transport::unknown);
  EXPECT_EQ(transportFromName("P2P"), Transport::unknown);
  EXPECT_EQ(transportFromName(""), Transport::unknown);
}

TEST(Enums, UnknownRightNamesAreDroppedFromLists) {
  // An unknown name removes only itself. The others keep their order, so files stays ahead of
  // control although control is declared first.
  EXPECT_EQ(rightsFromNames({"files", "screen", "control", "Audio", "record"}),
            (std::vector<SessionRight>{SessionRight::files, SessionRight::control, SessionRight::record}));
  EXPECT_TRUE(rightsFromNames({"x", ""}).empty());
  EXPECT_EQ(rightNames({SessionRight::clipboard, SessionRight::audio}),
            (std::vector<std::string>{"clipboard", "audio"}));
  // The separator is a bare comma without a space, and an empty list gives empty text.
  EXPECT_EQ(joinRightNames({SessionRight::control, SessionRight::files, SessionRight::clipboard}),
            "control,files,clipboard");
  EXPECT_EQ(joinRightNames({}), "");
}

TEST(Enums, PhasesFallIntoThreeGroups) {
  for (SessionPhase p : allValues<SessionPhase>()) {
    SCOPED_TRACE(std::string(toName(p)));
    // Each predicate adds 0 or 1. A sum of 0 would mean a phase in no group, and 2 or more an
    // overlap. A phase added to the enum is covered once allValues lists it.
    const int groups = isBeforeConnection(p) + isLive(p) + isFinal(p);
    EXPECT_EQ(groups, 1);
  }
  EXPECT_TRUE(isBeforeConnection(SessionPhase::waitingAcceptance));
  EXPECT_TRUE(isBeforeConnection(SessionPhase::connecting));
  EXPECT_TRUE(isLive(SessionPhase::reconnecting));
  EXPECT_TRUE(isFinal(SessionPhase::failed));
  EXPECT_FALSE(isLive(SessionPhase::ended));
}

}  // namespace
}  // namespace vx
