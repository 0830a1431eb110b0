// SPDX-License-Identifier: GPL-3.0-or-later
// The session screen as a supporter uses it: two real `vexel` programs, each
// a device with its own folders and X display, through the real vexel-server
// on loopback. The host's screen is covered by a probe window (blue with a
// red mark) that records the input it receives; the supporter's program is
// started with a link carrying the host's ID and password, as a person
// opening an invitation would. The supporter's window is read through the
// accessibility bus (texts, buttons) and its pixels; input goes through its
// X server. Checked: the connecting state, the fingerprint, the host's
// screen in the view, a click landing on the mark, text typed with the host
// in a QWERTY and then an AZERTY layout, the reconnecting notice while the
// host is frozen, End ending both sides (both archive the session), and a
// wrong password ending on its reason. Screenshots in English and French.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/ui/product/product_rig.h"

namespace vx {
namespace {

using namespace std::chrono_literals;
using test::AtspiNode;
using test::AtspiTree;
using test::ScreenImage;
using test::ScreenRect;
using test::waitFor;

constexpr std::uint32_t kHostBlue = 0x336699;
constexpr std::uint32_t kMarkRed = 0xFF0000;
// The mark on the host's screen, in host pixels.
constexpr ScreenRect kMark{1200, 700, 60, 60};

void runCommand(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  gint status = 0;
  ASSERT_TRUE(g_spawn_sync(nullptr, args.data(), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, nullptr, nullptr,
                           &status, nullptr));
  ASSERT_TRUE(g_spawn_check_wait_status(status, nullptr)) << argv[0];
}

AtspiTree::Match labelStarting(std::string prefix) {
  return [prefix](const AtspiNode& n) { return n.role() == "label" && n.text().rfind(prefix, 0) == 0; };
}

class RemoteSessionProduct : public ::testing::TestWithParam<std::string> {};

TEST_P(RemoteSessionProduct, TheSupporterSeesClicksTypesAndEndsThroughTheWindow) {
  test::ProductRig rig(GetParam());
  rig.SetUpServer();
  auto& view = rig.clientView;
  const bool en = rig.en();
  test::X11InputProbe probe(rig.hostDisplay.name());
  ASSERT_TRUE(probe.ready()) << probe.error();
  probe.fillRect(kMark.x, kMark.y, kMark.width, kMark.height, kMarkRed);
  const std::string hostId = rig.startHost({{"mini_when_hosted", false}});
  ASSERT_EQ(hostId.size(), 9u);

  // Frozen, the host cannot answer yet: the supporter sees the connecting state.
  rig.freezeHost(true);
  rig.startClient("vexel://" + hostId + "?pw=" + test::ProductRig::kPassword);
  EXPECT_TRUE(view.label(en ? "Waiting for acceptance on the remote device"
                            : "En attente d'acceptation sur l'appareil distant"))
      << "no connecting state";
  EXPECT_TRUE(view.label(en ? "Connecting" : "Connexion", 5s)) << "the status chip";
  EXPECT_TRUE(view.button(en ? "Cancel" : "Annuler", 5s));
  rig.shot("session_connecting");
  rig.freezeHost(false);

  // Connected: the fingerprint to compare, then the host's screen.
  auto ok = view.button("OK");
  ASSERT_TRUE(ok) << "no fingerprint dialog";
  EXPECT_TRUE(view.label(en ? "Security fingerprint" : "Empreinte de sécurité", 5s));
  rig.shot("session_fingerprint");
  view.click(*ok);
  std::optional<ScreenRect> video;
  ASSERT_TRUE(waitFor([&] {
    video = view.screen().grab().find(kHostBlue, 28, 100000);
    return video.has_value();
  })) << "the host's screen never appeared";
  EXPECT_TRUE(view.waitFor(labelStarting(en ? "Direct connection, " : "Connecté en direct, "), 10s))
      << "the status chip of a connected session";
  rig.shot("session_live");

  // The host's program came forward for the request: the probe goes back
  // on top, and the whole mark shows where the letterboxed video puts it.
  probe.focus();
  probe.fillRect(kMark.x, kMark.y, kMark.width, kMark.height, kMarkRed);
  // The view and the mark are measured in the same grab: the window's
  // layout may still settle (the toolbar, a snack) after the first frame,
  // moving the video; the mark must end up where the video puts it.
  double scale = 0;
  std::optional<ScreenRect> mark;
  const auto markWhereTheVideoPutsIt = [&] {
    const auto shot = view.screen().grab();
    video = shot.find(kHostBlue, 28, 100000);
    if (!video) return false;
    scale = video->width / 1920.0;
    mark = shot.find(kMarkRed, 60, 200, video);
    return mark && mark->height >= kMark.height * scale - 2 && std::abs(mark->x - (video->x + kMark.x * scale)) <= 3 &&
           std::abs(mark->y - (video->y + kMark.y * scale)) <= 3;
  };
  EXPECT_TRUE(waitFor(markWhereTheVideoPutsIt, 20s)) << "the mark is not where the video puts it";
  ASSERT_TRUE(mark && video) << "the mark is not in the view";
  EXPECT_NEAR(mark->x, video->x + kMark.x * scale, 3);
  EXPECT_NEAR(mark->y, video->y + kMark.y * scale, 3);

  // A click on the mark reaches the host's X server on the mark.
  probe.clearEvents();
  view.screen().click(mark->centerX(), mark->centerY());
  std::optional<test::X11InputProbe::Event> press;
  ASSERT_TRUE(waitFor(
      [&] {
        for (const auto& e : probe.events())
          if (e.kind == test::X11InputProbe::Event::Kind::buttonPress && e.detail == 1) press = e;
        return press.has_value();
      },
      20s))
      << "no click reached the host";
  EXPECT_GE(press->xRoot, kMark.x - 2);
  EXPECT_LE(press->xRoot, kMark.x + kMark.width + 2);
  EXPECT_GE(press->yRoot, kMark.y - 2);
  EXPECT_LE(press->yRoot, kMark.y + kMark.height + 2);

  // Text typed in the view arrives as typed, whatever the host's layout.
  for (const char* layout : {"us", "fr"}) {
    runCommand({"setxkbmap", "-display", rig.hostDisplay.name(), layout});
    probe.focus();
    probe.clearEvents();
    view.screen().type("hello 42");
    EXPECT_TRUE(waitFor([&] { return probe.typedText() == "hello 42"; }, 20s))
        << layout << ": the host received \"" << probe.typedText() << "\"";
  }
  runCommand({"setxkbmap", "-display", rig.hostDisplay.name(), "us"});

  // A host that stops answering: the reconnecting notice over the view.
  rig.freezeHost(true);
  const std::string offline = en ? "Connection lost, reconnecting…" : "Connexion perdue, reconnexion en cours…";
  const bool reconnecting = view.label(offline, 30s).has_value();
  if (reconnecting) rig.shot("session_reconnecting");
  rig.freezeHost(false);
  ASSERT_TRUE(reconnecting) << "no reconnecting notice";
  ASSERT_TRUE(waitFor([&] { return !view.find(AtspiTree::textEquals(offline)); }, 30s))
      << "the session did not come back";

  // End, in the toolbar: both sides end and archive the session.
  ASSERT_TRUE(view.clickButton(en ? "End session" : "Terminer la session"));
  auto archived = [](test::VexelDevice& d, const char* direction) {
    auto history = d.preference("vx.history");
    return history && history->is_array() && !history->empty() && (*history)[0].value("direction", "") == direction;
  };
  EXPECT_TRUE(waitFor([&] { return archived(rig.client, "out") && archived(rig.host, "in"); }, 30s))
      << "the session was not archived on both sides";
  EXPECT_TRUE(waitFor([&] { return !view.screen().grab().find(kHostBlue, 28, 100000); }, 20s))
      << "the session screen stayed";

  // A wrong password: the supporter's screen ends on the reason.
  rig.client.stop();
  rig.startClient("vexel://" + hostId + "?pw=wrong-password");
  EXPECT_TRUE(view.label(en ? "Incorrect password." : "Mot de passe incorrect.")) << "no reason shown";
  EXPECT_TRUE(view.button(en ? "Close" : "Fermer", 5s));
  EXPECT_FALSE(view.find(labelStarting(en ? "Session with" : "Session avec"))) << "it never connected";
  rig.shot("session_failed");
}

INSTANTIATE_TEST_SUITE_P(Languages, RemoteSessionProduct, ::testing::Values("en", "fr"),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace vx
