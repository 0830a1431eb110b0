// SPDX-License-Identifier: GPL-3.0-or-later
// Deep links: which links name a device, and how targets are published from
// the link facility.
#include "app/services/desktop/deep_links.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "base/virtual_scheduler.h"
#include "tests/support/fake_deep_link_source.h"
#include "tests/support/log_capture.h"

namespace vx {
namespace {

// Exercises link handling in two halves. The static parse and build calls are checked as plain
// string functions, with built links fed back to parse. An instance is then run against a fake
// source: a link travels from the source through init or the link stream into parsing, and an
// accepted target reaches the listener that fills a vector. That work is posted to a virtual
// scheduler, so a test has to run the posted tasks before it looks at the result.
TEST(DeepLinksParse, AcceptedAndRejectedForms) {
  struct Case {
    std::string link;
    std::optional<DeepLinkTarget> target;
  };
  // Nine digits ending in a valid check digit; the rejected 123456789 below differs from it in the
  // last digit alone.
  const std::string d = "123456782";
  // Each expected target lists identifier, password and link flag. An absent password and an empty
  // one are different results: no "pw" gives nullopt, "pw=" gives "". The flag is set by "link=1"
  // but not by "link=true".
  const Case cases[] = {
      {"vexel://123456782", DeepLinkTarget{d, std::nullopt, false}},
      {"vexel://123-456-782", DeepLinkTarget{d, std::nullopt, false}},
      {"vexel:123456782", DeepLinkTarget{d, std::nullopt, false}},
      {"VEXEL://123456782", DeepLinkTarget{d, std::nullopt, false}},
      {"tolvane://123456782?pw=abc&link=1", DeepLinkTarget{d, "abc", true}},
      {"vexel://123456782?pw=", DeepLinkTarget{d, "", false}},
      {"vexel://123456782?pw=a%20b%26c", DeepLinkTarget{d, "a b&c", false}},
      {"vexel://123456782?link=true", DeepLinkTarget{d, std::nullopt, false}},
      {"vexel:///123456782", DeepLinkTarget{d, std::nullopt, false}},
      {"https://vexel.app/c/123456782?pw=x", DeepLinkTarget{d, "x", false}},
      {"http://vexel.app/123456782", DeepLinkTarget{d, std::nullopt, false}},
      {"https://tolvane.app/join/123456782", DeepLinkTarget{d, std::nullopt, false}},
      {"https://www.vexel.app/c/123456782", std::nullopt},
      {"https://vexel.app", std::nullopt},
      {"https://vexel.app/", std::nullopt},
      {"https://example.com/123456782", std::nullopt},
      {"vexel://123456789", std::nullopt},  // wrong check digit
      {"vexel://12345678", std::nullopt},   // eight digits
      {"vexel://023456789", std::nullopt},  // leading zero
      {"vexel://", std::nullopt},
      {"not a link", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.link);
    EXPECT_EQ(DeepLinks::parse(k.link), k.target);
  }
}

TEST(DeepLinksParse, WebDomainsAreSettings) {
  // Parsing needs no link facility, so a null source will do. The two domains replace the built-in
  // ones, which is why vexel.app is refused below, while the vexel scheme does not depend on them.
  DeepLinks links(nullptr, "remote.example.org", "old.example.org");
  EXPECT_TRUE(links.parseLink("https://remote.example.org/123456782"));
  EXPECT_TRUE(links.parseLink("https://old.example.org/x/123456782"));
  EXPECT_FALSE(links.parseLink("https://vexel.app/123456782"));
  EXPECT_TRUE(links.parseLink("vexel://123456782"));
}

TEST(DeepLinksBuild, InvitationIsTheSchemeAndTheDigits) {
  EXPECT_EQ(DeepLinks::build("123 456 782"), "vexel://123456782");
  EXPECT_EQ(DeepLinks::parse(DeepLinks::build("123456782"))->identifier, "123456782");
  EXPECT_FALSE(DeepLinks::parse(DeepLinks::build("123456782"))->server);
}

// A device on a self-hosted server invites with "server=HOST[:PORT]"; only a
// host with an optional port is taken (a link never names a path, a user,
// a plain scheme or a pin).
TEST(DeepLinksServer, InvitationsCarryTheServerAndOnlyAHostAndPortIsTaken) {
  // The empty password adds no "pw" parameter, so "server" follows the question mark directly;
  // with a password, as in the next build, "pw" comes first.
  const std::string link = DeepLinks::build("123456782", "", "vexel.example.org:8443");
  EXPECT_EQ(link, "vexel://123456782?server=vexel.example.org:8443");
  EXPECT_EQ(DeepLinks::build("123456782", "k3x9qa", "vx.example.org"),
            "vexel://123456782?pw=k3x9qa&server=vx.example.org");
  EXPECT_EQ(
      DeepLinks::parse(DeepLinks::buildWeb("123456782", "k3x9qa", DeepLinks::kWebDomain, "vx.example.org"))->server,
      "vx.example.org");
  EXPECT_EQ(DeepLinks::parse(link)->server, "vexel.example.org:8443");
  struct Case {
    const char* link;
    std::optional<std::string> server;
  };
  // The host comes back in lower case. "%40" is decoded before the check, so an escaped "@" is
  // refused like any other character outside a host and port.
  const std::vector<Case> cases = {
      {"vexel://123456782?pw=x&server=VX.Example.org", "vx.example.org"},
      {"https://vexel.app/c/123456782?server=vx.example.org", "vx.example.org"},
      {"vexel://123456782?server=vx.example.org/evil", std::nullopt},
      {"vexel://123456782?server=user%40vx.example.org", std::nullopt},
      {"vexel://123456782?server=ws://vx.example.org", std::nullopt},
      {"vexel://123456782?server=vx.example.org:99999x", std::nullopt},
      {"vexel://123456782?server=", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.link);
    auto target = DeepLinks::parse(c.link);
    // A refused server costs the link its server and nothing else: the device must still be named,
    // and the next line dereferences the target.
    ASSERT_TRUE(target);
    EXPECT_EQ(target->server, c.server);
  }
}

TEST(DeepLinksBuild, InvitationWithThePasswordParsesBackToItInBothForms) {
  EXPECT_EQ(DeepLinks::build("123 456 782", "k3x9qa"), "vexel://123456782?pw=k3x9qa");
  EXPECT_EQ(DeepLinks::buildWeb("123 456 782", "k3x9qa"), "https://vexel.app/123456782?pw=k3x9qa");
  // These passwords hold characters with a meaning in a query, a space and a two-byte letter.
  // Unescaped, "&" would end the value, "#" would start a fragment and "+" could come back as a
  // space.
  for (const std::string password : {"k3x9qa", "a b&c=d%e+f#g?", "mot de passe é"}) {
    SCOPED_TRACE(password);
    for (const std::string& link :
         {DeepLinks::build("123456782", password), DeepLinks::buildWeb("123456782", password)}) {
      auto target = DeepLinks::parse(link);
      ASSERT_TRUE(target) << link;
      EXPECT_EQ(target->identifier, "123456782");
      EXPECT_EQ(target->password, password);
    }
  }
}

// Members are destroyed in reverse order, so the subscription ends before the vector its callback
// writes to, and the scheduler goes last.
class DeepLinksInit : public ::testing::Test {
 protected:
  ScopedVirtualScheduler sched;
  std::shared_ptr<test::FakeDeepLinkSource> source = std::make_shared<test::FakeDeepLinkSource>();
  DeepLinks links{source};
  std::vector<DeepLinkTarget> seen;
  Subscription sub = links.targets().listen([this](const DeepLinkTarget& t) { seen.push_back(t); });

  void init() {
    // The task completes once posted work has run. A failed ASSERT here leaves this helper but not
    // the calling test.
    auto task = links.init();
    sched->runPosted();
    ASSERT_TRUE(task.done());
  }
};

TEST_F(DeepLinksInit, PublishesTheStartLinkThenLaterLinksAndSurvivesStreamErrors) {
  test::LogCapture logs;
  // Has to be set before init, which picks up the start link.
  source->initial = "vexel://123456782";
  init();
  ASSERT_EQ(seen.size(), 1u);
  source->emitLink("garbage");
  source->emitError("broken pipe");
  // Being the second target shows that the garbage and the error before it published nothing.
  source->emitLink("vexel://111111118?link=1");
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1], (DeepLinkTarget{"111111118", std::nullopt, true}));
  EXPECT_TRUE(logs.contains("deep link error: broken pipe"));
}

TEST_F(DeepLinksInit, DisposeStopsListeningAndClosesTheStream) {
  init();
  ASSERT_TRUE(source->hasListeners());
  links.dispose();
  EXPECT_FALSE(source->hasListeners());
  // The link is well formed, so an empty vector can be put down to dispose.
  source->emitLink("vexel://123456782");
  EXPECT_TRUE(seen.empty());
}

TEST(DeepLinksUnavailable, MissingFacilityIsLoggedAndNothingElse) {
  ScopedVirtualScheduler sched;
  test::LogCapture logs;
  // A null source stands for the missing facility; init must still run to completion.
  DeepLinks links(nullptr);
  auto task = links.init();
  sched->runPosted();
  EXPECT_TRUE(task.done());
  EXPECT_TRUE(logs.contains("deep links unavailable: "));
}

}  // namespace
}  // namespace vx
