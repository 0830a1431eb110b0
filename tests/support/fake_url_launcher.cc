// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/fake_url_launcher.h"

#include "base/scheduler.h"

namespace vx::test {

// Records the link at once but posts the answer, so done never runs inside launch().
void FakeUrlLauncher::launch(const std::string& url, std::function<void(bool, const std::string&)> done) {
  launched.push_back(url);
  // Fixed now, so changing succeed later does not affect this answer.
  bool ok = succeed;
  currentScheduler()->post([done = std::move(done), ok] {
    if (done) done(ok, ok ? "" : "no handler for the link");
  });
}

}  // namespace vx::test
