// SPDX-License-Identifier: GPL-3.0-or-later
// The helped person's side of a session, through two real `vexel` programs
// on their own X displays and the real vexel-server: the compact window
// shows the same security fingerprint as the supporter's fingerprint dialog
// (both read through the accessibility bus), and all of that window, its
// Stop included, stays on the screen; a supporter's chat message
// shows as an unread count in the compact window, its Chat button gives the
// normal window back with the chat open, the helped person answers and the
// supporter reads the answer; the banner and the hosted-session card show
// the same fingerprint. English and French.
#include <gtest/gtest.h>

#include <regex>

#include "tests/ui/product/product_rig.h"

namespace vx {
namespace {

using namespace std::chrono_literals;
using test::AtspiNode;
using test::AtspiTree;
using test::waitFor;

bool isFingerprint(const std::string& text) {
  static const std::regex code("([0-9]{4} ){7}[0-9]{4}");
  return std::regex_match(text, code);
}

AtspiTree::Match fingerprintLabel() {
  return [](const AtspiNode& n) { return n.role() == "label" && isFingerprint(n.text()); };
}

// Every fingerprint the program shows, in tree order.
std::vector<std::string> fingerprintsShown(test::DeviceView& view) {
  std::vector<std::string> codes;
  for (const auto& n : AtspiTree::findAll(view.app(), fingerprintLabel())) codes.push_back(n.text());
  return codes;
}

AtspiTree::Match buttonStarting(std::string prefix) {
  return [prefix](const AtspiNode& n) { return n.role() == "push button" && n.name().rfind(prefix, 0) == 0; };
}

bool sessionEnded(test::VexelDevice& d, std::size_t records) {
  auto history = d.preference("vx.history");
  return history && history->is_array() && history->size() >= records;
}

// Writes a message in a chat's field and presses its Send button, as a
// person does (the text set through the accessibility bus: typing through
// XTest depends on where the keyboard focus went, which this test is not
// about).
void sendChat(test::DeviceView& view, const AtspiNode& field, const std::string& text, const std::string& send) {
  ASSERT_TRUE(field.setText(text));
  ASSERT_TRUE(view.clickButton(send));
}

class HostJourneyProduct : public ::testing::TestWithParam<std::string> {};

TEST_P(HostJourneyProduct, BothSeeTheSameFingerprintAndChatBothWays) {
  test::ProductRig rig(GetParam());
  rig.SetUpServer();
  const bool en = rig.en();
  auto& c = rig.clientView;
  auto& h = rig.hostView;

  const std::string hostId = rig.startHost();
  ASSERT_EQ(hostId.size(), 9u);
  rig.startClient("vexel://" + hostId + "?pw=" + test::ProductRig::kPassword);

  // The supporter's fingerprint dialog and the helped person's compact window.
  auto supporterCode = c.waitFor(fingerprintLabel());
  ASSERT_TRUE(supporterCode) << "no fingerprint on the supporter's side";
  auto hostCode = h.waitFor(fingerprintLabel());
  ASSERT_TRUE(hostCode) << "no fingerprint in the compact host window";
  const std::string code = supporterCode->text();
  EXPECT_EQ(hostCode->text(), code);
  // All of it on the screen, inside the compact window's corner.
  auto where = hostCode->box();
  ASSERT_TRUE(where);
  EXPECT_LE(where->y + where->height, 1080) << "the fingerprint is below the screen's edge";
  EXPECT_GE(where->y, 1080 - 96) << "the compact window grew";
  auto stop = h.button(en ? "Stop" : "Arrêter", 5s);
  ASSERT_TRUE(stop && stop->box());
  EXPECT_LE(stop->box()->y + stop->box()->height, 1080) << "Stop is below the screen's edge";
  rig.hostShot("host_mini_fingerprint");
  ASSERT_TRUE(c.clickButton("OK"));
  ASSERT_TRUE(waitFor([&] { return !c.find(fingerprintLabel()); }, 10s)) << "the fingerprint dialog stays";
  test::runLoopFor(500ms);  // its closing animation

  // The supporter writes; the compact window counts it.
  ASSERT_TRUE(c.clickButton("Chat"));
  auto input = c.waitFor([](const AtspiNode& n) { return n.role() == "text"; });
  ASSERT_TRUE(input);
  sendChat(c, *input, "can you see my pointer?", en ? "Send" : "Envoyer");
  ASSERT_TRUE(c.label("can you see my pointer?")) << "not sent";
  auto unread = h.waitFor(AtspiTree::roleAndName("push button", "Chat (1)"));
  ASSERT_TRUE(unread) << "the compact window shows no unread message";
  rig.hostShot("host_mini_unread");

  // Its Chat gives the normal window back with the chat open.
  h.click(*unread);
  const bool read = h.label("can you see my pointer?").has_value();
  rig.hostShot("host_chat_opened");
  ASSERT_TRUE(read) << "the helped person cannot read the message";
  EXPECT_TRUE(h.button("Chat", 10s)) << "the message stays unread with the chat open";
  auto hostInput = h.waitFor([](const AtspiNode& n) { return n.role() == "text"; });
  ASSERT_TRUE(hostInput) << "no field to answer in";
  sendChat(h, *hostInput, "yes, I see it", en ? "Send" : "Envoyer");
  EXPECT_TRUE(c.label("yes, I see it")) << "the supporter does not get the answer";
  rig.hostShot("host_chat");

  // The banner and the hosted-session card show the supporter's code too.
  const auto codes = fingerprintsShown(h);
  EXPECT_GE(codes.size(), 2u) << "banner and card";
  for (const auto& shown : codes) EXPECT_EQ(shown, code);

  ASSERT_TRUE(h.clickButton(en ? "Stop" : "Arrêter"));
  EXPECT_TRUE(waitFor([&] { return sessionEnded(rig.host, 1) && sessionEnded(rig.client, 1); }, 30s));
}

INSTANTIATE_TEST_SUITE_P(Languages, HostJourneyProduct, ::testing::Values("en", "fr"),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace vx
