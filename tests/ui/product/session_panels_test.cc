// SPDX-License-Identifier: GPL-3.0-or-later
// The session's panels and the host's views as the two people use them,
// through two real `vexel` programs on their own X displays and the real
// vexel-server: the supporter browses the host's files in the files panel,
// downloads one and sends one through the file chooser (both byte-exact),
// cancels a long download; the helped person sees the compact window
// saying who controls them, stops the session from it, and in a second
// session expands the window and stops from the banner. Both sides end
// each time. Widgets are found through the accessibility bus and clicked
// through the X servers. Screenshots in English and French.
#include <gtest/gtest.h>

#include <fstream>
#include <random>

#include "app/services/crypto/crypto_primitives.h"
#include "tests/ui/product/product_rig.h"

namespace vx {
namespace {

using namespace std::chrono_literals;
using test::AtspiNode;
using test::AtspiTree;
using test::waitFor;

std::string writeNoise(const std::string& path, std::size_t size, unsigned seed) {
  std::mt19937 gen(seed);
  std::string data(size, '\0');
  for (auto& c : data) c = static_cast<char>(gen());
  std::ofstream(path, std::ios::binary) << data;
  return data;
}

std::string readAll(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(f)), {});
}

bool sameBytes(const std::string& a, const std::string& b) {
  return a.size() == b.size() && crypto::sha256(crypto::view(a)) == crypto::sha256(crypto::view(b));
}

AtspiTree::Match labelStarting(std::string prefix) {
  return [prefix](const AtspiNode& n) { return n.role() == "label" && n.text().rfind(prefix, 0) == 0; };
}

bool sessionEnded(test::VexelDevice& d, std::size_t records) {
  auto history = d.preference("vx.history");
  return history && history->is_array() && history->size() >= records;
}

class SessionPanelsProduct : public ::testing::TestWithParam<std::string> {};

TEST_P(SessionPanelsProduct, FilesMoveByteExactAndTheHelpedPersonSeesAndStopsTheSession) {
  test::ProductRig rig(GetParam());
  rig.SetUpServer();
  const bool en = rig.en();
  auto& c = rig.clientView;
  auto& h = rig.hostView;
  const std::string hostHome = rig.host.home().path();
  const std::string proof = writeNoise(hostHome + "/proof.bin", 3 * 1024 * 1024 + 123, 1);
  // Large enough to be cancelled on the way (transfers are paced beside the video).
  writeNoise(hostHome + "/large.bin", 160 * 1024 * 1024, 2);
  const std::string upload = writeNoise(rig.client.home().file("upload.bin"), 1024 * 1024 + 7, 3);

  const std::string hostId = rig.startHost();  // the compact window while controlled, as by default
  ASSERT_EQ(hostId.size(), 9u);
  rig.startClient("vexel://" + hostId + "?pw=" + test::ProductRig::kPassword);
  ASSERT_TRUE(c.clickButton("OK")) << "no fingerprint dialog";

  // The helped person's compact window says who controls the screen.
  const std::string controlled = en ? "Your screen is controlled by " : "Votre écran est contrôlé par ";
  ASSERT_TRUE(h.waitFor(labelStarting(controlled))) << "no compact host window";
  EXPECT_TRUE(h.button(en ? "Expand the window" : "Agrandir la fenêtre", 5s));
  rig.hostShot("host_mini");

  // Files: the host's home, then one file down.
  ASSERT_TRUE(c.clickButton(en ? "Files" : "Fichiers"));
  EXPECT_TRUE(c.label(en ? "Remote device" : "Appareil distant"));
  ASSERT_TRUE(c.clickButton(hostHome)) << "the host's home is not offered";
  ASSERT_TRUE(c.clickButton("proof.bin")) << "the file is not listed";
  const std::string downloaded = rig.client.home().file("proof.bin");
  EXPECT_TRUE(waitFor([&] { return sameBytes(readAll(downloaded), proof); }, 60s)) << "the download differs";
  EXPECT_TRUE(c.label(en ? "3.0 Mo / 3.0 Mo" : "3,0 Mo / 3,0 Mo", 10s)) << "no finished progress";
  rig.shot("files_downloaded");
  // With a transfer listed the panel still docks at the window's right
  // edge, and the host's screen keeps the rest of the window.
  auto send = c.button(en ? "Send a file" : "Envoyer un fichier");
  auto end = c.button(en ? "End session" : "Terminer la session");
  ASSERT_TRUE(send && end && send->box() && end->box());
  EXPECT_GE(send->box()->x + send->box()->width, end->box()->x + end->box()->width - 24)
      << "the panel is not at the window's right edge";

  // One file up, chosen in the file chooser, into the folder being shown.
  ASSERT_TRUE(c.clickButton(en ? "Send a file" : "Envoyer un fichier"));
  auto chooser = c.waitFor([](const AtspiNode& n) { return n.role() == "file chooser" || n.role() == "dialog"; });
  ASSERT_TRUE(chooser) << "no file chooser";
  // Without a window manager the keyboard follows the pointer: over the
  // chooser, a path typed from "/" goes to its location field.
  auto where = chooser->box();
  ASSERT_TRUE(where);
  c.screen().move(where->centerX(), where->centerY());
  test::runLoopFor(300ms);
  c.screen().type("/");
  auto location = AtspiTree::find(*chooser, [](const AtspiNode& n) { return n.role() == "text"; });
  ASSERT_TRUE(test::waitFor(
      [&] {
        location = AtspiTree::find(*chooser, [](const AtspiNode& n) { return n.role() == "text"; });
        return location.has_value();
      },
      10s))
      << "no location field";
  location->setText(rig.client.home().file("upload.bin"));
  test::runLoopFor(300ms);
  rig.shot("files_chooser");
  c.screen().key(XK_Return);
  EXPECT_TRUE(waitFor([&] { return sameBytes(readAll(hostHome + "/upload.bin"), upload); }, 60s))
      << "the upload differs";

  // A long download, cancelled on its way.
  ASSERT_TRUE(c.clickButton("large.bin"));
  auto cancel = c.button(en ? "Cancel" : "Annuler");
  ASSERT_TRUE(cancel) << "no running transfer to cancel";
  rig.shot("files_running");
  c.click(*cancel);
  EXPECT_TRUE(waitFor([&] { return !c.find(AtspiTree::roleAndName("push button", en ? "Cancel" : "Annuler")); }, 20s))
      << "the transfer still runs";
  rig.shot("files_cancelled");

  // Chat: a message sent from the panel shows as a bubble.
  ASSERT_TRUE(c.clickButton("Chat"));
  auto input = c.waitFor([](const AtspiNode& n) { return n.role() == "text"; });
  ASSERT_TRUE(input);
  c.click(*input);
  c.screen().type("hello host");
  c.screen().key(XK_Return);
  EXPECT_TRUE(c.label("hello host")) << "the sent message is not shown";
  rig.shot("chat");

  // Stop in the compact window ends the session on both sides.
  ASSERT_TRUE(h.clickButton(en ? "Stop" : "Arrêter"));
  EXPECT_TRUE(waitFor([&] { return sessionEnded(rig.host, 1) && sessionEnded(rig.client, 1); }, 30s))
      << "Stop did not end the session on both sides";
  EXPECT_TRUE(c.label(en ? "Session ended by the host" : "Session terminée par l'hôte")) << "the supporter is told";
  rig.shot("session_ended_by_host");
  ASSERT_TRUE(c.clickButton(en ? "Close" : "Fermer"));

  // A second session: Expand gives the normal window back with its banner;
  // Stop there ends the session too.
  rig.client.stop();
  rig.startClient("vexel://" + hostId + "?pw=" + test::ProductRig::kPassword);
  ASSERT_TRUE(c.clickButton("OK"));
  ASSERT_TRUE(h.clickButton(en ? "Expand the window" : "Agrandir la fenêtre"));
  EXPECT_TRUE(h.waitFor(labelStarting(controlled))) << "no banner in the normal window";
  EXPECT_FALSE(h.find(AtspiTree::roleAndName("push button", en ? "Expand the window" : "Agrandir la fenêtre")));
  rig.hostShot("host_banner");
  ASSERT_TRUE(h.clickButton(en ? "Stop" : "Arrêter"));
  EXPECT_TRUE(waitFor([&] { return sessionEnded(rig.host, 2) && sessionEnded(rig.client, 2); }, 30s))
      << "the banner's Stop did not end the session on both sides";
}

INSTANTIATE_TEST_SUITE_P(Languages, SessionPanelsProduct, ::testing::Values("en", "fr"),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace vx
