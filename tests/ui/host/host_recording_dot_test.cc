// SPDX-License-Identifier: GPL-3.0-or-later
// The helped person's side of a recording, in both languages: the host
// banner shows its dot (with its meaning as a tooltip) from the client's
// "record" message on, and a snack says when the recording starts and when
// it stops. The host engine runs over the faked WebRTC stack; the control
// messages come encrypted from the peer as a client would send them.
#include <gtest/gtest.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include <functional>
#include <memory>
#include <string>

#include "app/l10n/app_localizations.h"
#include "app/l10n/l10n_keys.h"
#include "app/theme/vx_overlay_host.h"
#include "app/ui/host/host_banner.h"
#include "base/virtual_scheduler.h"
#include "tests/support/session_test_rig.h"
#include "tests/ui/ui_test_env.h"

namespace vx {
namespace {

namespace k = L10nKey;

struct NoActions : HostSessionActions {
  Task<void> endSession(std::shared_ptr<SessionEngine>) override { co_return; }
  void expandWindow() override {}
  void dragWindow() override {}
};

bool hasLabel(Gtk::Widget& w, const std::string& text) {
  if (auto* label = dynamic_cast<Gtk::Label*>(&w); label && label->get_mapped() && label->get_text() == text)
    return true;
  if (auto* c = dynamic_cast<Gtk::Container*>(&w)) {
    for (auto* child : c->get_children())
      if (hasLabel(*child, text)) return true;
  }
  return false;
}

class HostRecordingDotTest : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    test::initGtk();
    rig.registerSignaling();
    auto engine = rig.makeEngine();
    start = engine->startAsHost(rig.incoming({SessionRight::control, SessionRight::record}),
                                {SessionRight::control, SessionRight::record});
    rig.settle();
    peerEnd = rig.stack->pc().announce("control", webrtc::DataChannelState::open);
    rig.settle();
  }
  void say(bool on) {
    peerEnd->send(rig.encryptFromPeer(Json{{"t", "record"}, {"on", on}}));
    rig.settle();
    while (Gtk::Main::events_pending()) Gtk::Main::iteration(false);
  }

  ScopedVirtualScheduler sched;
  test::SessionTestRig rig{*sched, SessionRole::host};
  Task<void> start;
  std::shared_ptr<test::FakeDataChannel> peerEnd;
};

TEST_P(HostRecordingDotTest, TheBannerShowsTheDotWhileTheClientRecordsAndSaysWhenItStartsAndStops) {
  const L10n& l10n = L10n::forLocale(GetParam());
  HostBanner banner(rig.engine, std::make_shared<NoActions>(), l10n);
  VxOverlayHost host(banner);
  Gtk::Window window;
  window.set_default_size(900, 200);
  window.add(host);
  window.show_all();
  while (Gtk::Main::events_pending()) Gtk::Main::iteration(false);
  EXPECT_FALSE(banner.recordDot().get_visible()) << "no dot before anything is recorded";

  say(true);
  EXPECT_TRUE(banner.recordDot().get_visible());
  EXPECT_EQ(banner.recordDot().get_tooltip_text(), l10n[k::hostRecordingOn]);
  EXPECT_TRUE(hasLabel(window, l10n[k::hostRecordingOn])) << "the helped person is told it starts";
  test::saveScreenshot(window, "host_recording_dot_" + GetParam());

  say(false);
  EXPECT_FALSE(banner.recordDot().get_visible());
  EXPECT_TRUE(hasLabel(window, l10n[k::hostRecordingOff])) << "the helped person is told it stops";
}

INSTANTIATE_TEST_SUITE_P(Languages, HostRecordingDotTest, ::testing::Values("en", "fr"));

}  // namespace
}  // namespace vx
