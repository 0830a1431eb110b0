// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/services/storage/busctl_keyring_probe.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <string>

#include "base/virtual_scheduler.h"
#include "tests/support/loop.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"
#include "tests/support/virtual_pump.h"

namespace vx {
namespace {

using std::chrono::milliseconds;

// Puts a fake `busctl` (a shell script with the given body) first on PATH;
// everything else on PATH stays, so the script can use sh, echo, sleep.
class FakeBusctl {
 public:
  // Mode 0755 makes the script executable, and putting its directory before the old PATH makes it
  // win over a real busctl. If PATH is unset, /usr/bin:/bin keeps the script's own tools
  // reachable.
  explicit FakeBusctl(const std::string& body) {
    tmp_.write("bin/busctl", "#!/bin/sh\n" + body + "\n", 0755);
    const char* path = std::getenv("PATH");
    env_.set("PATH", tmp_.file("bin") + ":" + (path ? path : "/usr/bin:/bin"));
  }
  const test::TempDir& dir() const { return tmp_; }

 private:
  // Members are destroyed in reverse order, so env_ goes before the directory its PATH points
  // into.
  test::TempDir tmp_;
  test::ScopedEnv env_;
};

// One script body and the answer it must give. The name becomes the suffix of the test name, where
// GoogleTest accepts letters, digits and underscores.
struct ProbeCase {
  const char* name;
  const char* script;
  bool unlocked;
};

class BusctlKeyringProbeAnswers : public testing::TestWithParam<ProbeCase> {};

// Output and exit status must both agree: "b false" followed by exit 1 still counts as locked.
// Space around the text is tolerated, but a change of case or an extra word is not.
TEST_P(BusctlKeyringProbeAnswers, OnlyExitZeroWithExactlyBFalseCountsAsUnlocked) {
  FakeBusctl busctl(GetParam().script);
  BusctlKeyringProbe probe;
  EXPECT_EQ(test::await(probe.unlocked()), GetParam().unlocked);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BusctlKeyringProbeAnswers,
    testing::Values(ProbeCase{"unlocked", "echo 'b false'", true},
                    ProbeCase{"unlocked_with_surrounding_space", "printf '  b false \\n\\n'", true},
                    ProbeCase{"locked_collection", "echo 'b true'", false},
                    ProbeCase{"b_false_but_exit_status_1", "echo 'b false'; exit 1", false},
                    ProbeCase{"other_case", "echo 'B FALSE'", false},
                    ProbeCase{"extra_text", "echo 'b false (cached)'", false}, ProbeCase{"no_output", "exit 0", false},
                    ProbeCase{"error_on_stderr_only", "echo 'Failed to get property' >&2; exit 1", false},
                    ProbeCase{"killed_by_signal", "kill -9 $$", false}),
    [](const testing::TestParamInfo<ProbeCase>& info) { return std::string(info.param.name); });

TEST(BusctlKeyringProbe, MissingCommandCountsAsLocked) {
  test::TempDir empty;
  test::ScopedEnv env;
  // PATH holds nothing but an empty directory, so the command cannot be started, and that failure
  // has to arrive as false instead of an exception.
  env.set("PATH", empty.path());
  BusctlKeyringProbe probe;
  EXPECT_FALSE(test::await(probe.unlocked()));
}

TEST(BusctlKeyringProbe, AsksForTheLockedPropertyOfTheLoginCollectionWithoutAShell) {
  // Writes one bracketed line per argument to argv beside bin, so an argument that was split,
  // joined or left out changes the text compared below.
  FakeBusctl busctl("for a in \"$@\"; do echo \"[$a]\" >> \"$(dirname \"$0\")/../argv\"; done; echo 'b false'");
  BusctlKeyringProbe probe;
  ASSERT_TRUE(test::await(probe.unlocked()));
  EXPECT_EQ(busctl.dir().read("argv"),
            "[--user]\n[get-property]\n[org.freedesktop.secrets]\n"
            "[/org/freedesktop/secrets/collection/login]\n"
            "[org.freedesktop.Secret.Collection]\n[Locked]\n");
}

TEST(BusctlKeyringProbe, RunsTheCommandOncePerRunEvenForOverlappingCalls) {
  // The 0.2 second sleep keeps the first run busy while the second call arrives. The third call
  // comes after the answer, so a single "run" line covers both sharing a running command and
  // reusing its result.
  FakeBusctl busctl("echo run >> \"$(dirname \"$0\")/../runs\"; sleep 0.2; echo 'b false'");
  BusctlKeyringProbe probe;
  auto first = probe.unlocked();
  auto second = probe.unlocked();
  EXPECT_TRUE(test::await(first));
  EXPECT_TRUE(test::await(second));
  EXPECT_TRUE(test::await(probe.unlocked()));
  EXPECT_EQ(busctl.dir().read("runs"), "run\n");
}

TEST(BusctlKeyringProbe, CommandThatHangsCountsAsLockedAfterThreeSecondsAndIsKilled) {
  // exec turns the shell into sleep under the same pid, so the pid in the file is that of the
  // process that must die.
  FakeBusctl busctl("echo $$ > \"$(dirname \"$0\")/../pid\"; exec sleep 60");
  ScopedVirtualScheduler sched;
  BusctlKeyringProbe probe;
  auto answer = probe.unlocked();
  // The shell creates the file before echo fills it, so existence alone is not enough: stoi throws
  // on empty text.
  ASSERT_TRUE(test::pumpUntil(*sched, [&] { return busctl.dir().exists("pid") && !busctl.dir().read("pid").empty(); }));
  pid_t pid = std::stoi(busctl.dir().read("pid"));

  sched->advance(milliseconds(2999));
  // The condition never holds, so the loop gets 50 ms in which an answer given too early would
  // show up. The next step makes 2999 + 1 = 3000 ms.
  test::pumpUntil(*sched, [] { return false; }, milliseconds(50));
  EXPECT_FALSE(answer.done()) << "the limit is 3 seconds";

  sched->advance(milliseconds(1));
  ASSERT_TRUE(test::pumpUntil(*sched, [&] { return answer.done(); }));
  EXPECT_FALSE(test::await(answer));
  // GLib reaps the killed child once the loop runs; then the pid is gone.
  EXPECT_TRUE(test::pumpUntil(*sched, [&] { return ::kill(pid, 0) != 0; }));
}

}  // namespace
}  // namespace vx
