// SPDX-License-Identifier: GPL-3.0-or-later
// A deep link's session password is blanked in the program's own arguments;
// nothing else changes, the length included.
#include "shell/argument_scrub.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ArgumentScrub, ThePasswordOfALinkIsBlankedAndNothingElse) {
  struct Case {
    const char* argument;
    const char* scrubbed;
  };
  const Case cases[] = {
      {"vexel://123456782?pw=s3cret", "vexel://123456782?pw=******"},
      {"vexel://123456782?link=1&pw=ab&x=pw=", "vexel://123456782?link=1&pw=**&x=pw="},
      {"https://vexel.example/c/123456782?pw=abc#pw=frag", "https://vexel.example/c/123456782?pw=***#pw=frag"},
      {"vexel://123456782?pw=a&pw=bc", "vexel://123456782?pw=*&pw=**"},
      {"vexel://123456782?pw=", "vexel://123456782?pw="},
      {"vexel://123456782?xpw=keep&pwd=keep", "vexel://123456782?xpw=keep&pwd=keep"},
      {"vexel://123456782", "vexel://123456782"},
      {"--background", "--background"},
      {"pw=not-a-link", "pw=not-a-link"},
  };
  for (const auto& c : cases) {
    std::string arg = c.argument;
    vx::shell::ScrubLinkSecrets(arg.data());
    EXPECT_EQ(arg, c.scrubbed) << c.argument;
  }
  vx::shell::ScrubLinkSecrets(nullptr);
}

}  // namespace
