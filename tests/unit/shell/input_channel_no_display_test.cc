// SPDX-License-Identifier: GPL-3.0-or-later
// The input channel where the desktop cannot be reached (no DISPLAY, a
// Wayland session, a display that does not open): every method still
// answers, as success with its empty value, and nothing crashes. Commands and
// the machine identifier work regardless.
#include <glib.h>
#include <gmock/gmock.h>

#include <algorithm>
#include <optional>

#include "shell/input_channel.h"
#include "shell/input_keys.h"
#include "shell/input_pointer.h"
#include "shell/machine_id.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace vx::test {
namespace {

// Drives InputChannel::handle in environments without a usable X display and compares the answers
// with the expected empty values. The call helper expects the answer before handle returns; if
// none came, it records a failure and hands back an error so that the test can go on. The fixture
// sets the environment from the test parameter before the test body builds its channel. The
// fixture for desktop commands also points PATH at fake programs, whose log the test polls.
rt::MethodResult call(shell::InputChannel& channel, const std::string& method, rt::Value args = {}) {
  std::optional<rt::MethodResult> answer;
  channel.handle(method, args, [&](rt::MethodResult r) { answer = std::move(r); });
  EXPECT_TRUE(answer.has_value()) << method;
  return answer.value_or(rt::MethodResult::error("no_answer"));
}

// A nullopt removes the variable, which is not the same as setting it to an empty string. It keeps
// a value inherited from the surrounding session out of the test.
struct Environment {
  const char* what;
  std::optional<std::string> display;
  std::optional<std::string> sessionType;
};

// An answer written as {} is the null value, which differs from the empty list that listScreens
// must give.
struct Expectation {
  const char* method;
  rt::Value args;
  rt::Value answer;
};

// The Wayland row names display :0, which may well exist through XWayland; the answers must be the
// empty ones all the same.
const Environment kEnvironments[] = {
    {"no DISPLAY", std::nullopt, std::nullopt},
    {"no DISPLAY in an X11 session", std::nullopt, "x11"},
    {"a Wayland session", ":0", "wayland"},
    {"a display that does not open", ":9999", "x11"},
};

class InputChannelNoDisplayTest : public ::testing::TestWithParam<Environment> {
 protected:
  void SetUp() override {
    const Environment& e = GetParam();
    e.display ? env_.set("DISPLAY", *e.display) : env_.unset("DISPLAY");
    e.sessionType ? env_.set("XDG_SESSION_TYPE", *e.sessionType) : env_.unset("XDG_SESSION_TYPE");
  }
  ScopedEnv env_;
};

TEST_P(InputChannelNoDisplayTest, EveryMethodAnswersItsEmptyValue) {
  shell::InputChannel channel;
  const rt::Map move{{"x", 0.5}, {"y", 0.5}};
  const Expectation table[] = {
      {"listScreens", {}, rt::List{}},
      {"selectScreen", rt::Map{{"index", 1}}, {}},
      {"mouseMove", move, {}},
      {"mouseButton", rt::Map{{"x", 0.5}, {"y", 0.5}, {"button", "left"}, {"down", true}}, {}},
      {"wheel", rt::Map{{"x", 0.5}, {"y", 0.5}, {"dx", 0.0}, {"dy", 400.0}}, {}},
      {"key", rt::Map{{"code", 4}, {"text", "a"}, {"mods", rt::List{}}, {"down", true}}, {}},
      {"key", rt::Map{{"code", 8}, {"text", "€"}, {"down", true}}, {}},
      {"keyCombo", rt::Map{{"name", "ctrl_alt_del"}}, {}},
      {"releaseAll", {}, {}},
      {"screenshot", {}, {}},
      {"cursorImage", rt::Map{{"since", -1}}, {}},
      {"cursorImage", rt::Map{{"since", 5}}, {}},
      {"permissions", {}, rt::Map{{"screenCapture", false}, {"accessibility", false}, {"overlay", true}}},
      {"setPrivacyScreen", rt::Map{{"on", true}}, {}},
      {"blockInput", rt::Map{{"on", true}}, {}},
      {"requestPermission", {}, {}},
      {"openPermissionSettings", {}, {}},
      {"hostService", {}, {}},
      {"overlayBanner", {}, {}},
  };
  for (const Expectation& e : table) {
    SCOPED_TRACE(e.method);
    rt::MethodResult r = call(channel, e.method, e.args);
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(r.value, e.answer);
  }
  // The table sent key-downs for usages 4 and 8 without key-ups, yet nothing may count as held,
  // and "€" may not have claimed a scratch keycode.
  EXPECT_TRUE(channel.keys().heldKeys().empty());
  EXPECT_EQ(channel.pointer().wheelY(), 0);
  EXPECT_EQ(channel.keys().scratchKeycode(), 0);
}

TEST_P(InputChannelNoDisplayTest, TheMachineIdIsReadRegardless) {
  shell::InputChannel channel;
  rt::MethodResult r = call(channel, "machineId");
  ASSERT_TRUE(r.ok());
  // Compared with MachineId() and not with a fixed string, since the value differs between
  // machines.
  EXPECT_EQ(r.value, rt::Value(shell::MachineId()));
}

TEST_P(InputChannelNoDisplayTest, UnknownMethodsAreNotImplemented) {
  shell::InputChannel channel;
  // Names match exactly: "ListScreens" fails by its case and "mouse_move" by its spelling.
  for (const char* m : {"", "ListScreens", "typeText", "mouse_move"})
    EXPECT_EQ(call(channel, m).kind, rt::MethodResult::Kind::NotImplemented) << m;
}

TEST_P(InputChannelNoDisplayTest, RegistrationInstallsOneHandlerUnderTheChannelName) {
  std::vector<std::string> names;
  rt::MethodHandler handler;
  // The handler is only stored here and called after registration has returned, so it must not
  // depend on anything local to input_channel_register.
  input_channel_register([&](const std::string& name, rt::MethodHandler h) {
    names.push_back(name);
    handler = std::move(h);
  });
  EXPECT_EQ(names, std::vector<std::string>{"com.vexel/input"});
  ASSERT_TRUE(handler);
  std::optional<rt::MethodResult> answer;
  handler("permissions", {}, [&](rt::MethodResult r) { answer = std::move(r); });
  ASSERT_TRUE(answer && answer->ok());
  // Compares the pointer from asBool() with null: the test is that "overlay" holds a bool, not
  // that the bool is true.
  EXPECT_EQ(answer->value.find("overlay")->asBool() != nullptr, true);
}

// Desktop commands run without a display too. Fake programs of the same
// names, first in the search path, record how they were started; the real
// ones are never reachable from these tests.
class DesktopCommandTest : public InputChannelNoDisplayTest {
 protected:
  void SetUp() override {
    InputChannelNoDisplayTest::SetUp();
    for (const char* program : {"loginctl", "systemctl", "gnome-system-monitor"})
      bin_.write(program, "#!/bin/sh\necho \"${0##*/} $*\" >> \"" + log() + "\"\n", 0755);
    // PATH is replaced and not extended, so a program without a fake is not found at all.
    env_.set("PATH", bin_.path());
  }
  std::string log() const { return out_.file("commands.log"); }
  // The lines the fake programs wrote, once `count` of them arrived.
  std::vector<std::string> lines(std::size_t count) {
    std::vector<std::string> out;
    // The commands are separate processes that may write after the call has answered, so this
    // polls up to 500 times, 10 ms apart, for about five seconds. On timeout the lines found so
    // far are returned and the caller's comparison shows what is missing.
    for (int i = 0; i < 500; ++i, g_usleep(10'000)) {
      // Each round reads the whole file again; lines kept from the round before would count twice.
      out.clear();
      if (out_.exists("commands.log")) {
        std::string text = out_.read("commands.log");
        GStrv split = g_strsplit(text.c_str(), "\n", -1);
        // The log ends in a newline, so the split yields an empty last piece, which is skipped to
        // keep the count right.
        for (GStrv l = split; *l; ++l)
          if (**l) out.emplace_back(*l);
        g_strfreev(split);
      }
      if (out.size() >= count) break;
    }
    return out;
  }
  TempDir bin_;
  TempDir out_;
};

TEST_P(DesktopCommandTest, CombosAndLockScreenStartTheirCommands) {
  // Must stay ahead of the calls below: with a real systemctl in the path they would power off or
  // reboot the machine running the tests.
  for (const char* program : {"loginctl", "systemctl", "gnome-system-monitor"}) {
    std::unique_ptr<gchar, decltype(&g_free)> found(g_find_program_in_path(program), g_free);
    ASSERT_TRUE(found && g_str_has_prefix(found.get(), bin_.path().c_str())) << program << " is not the fake";
  }
  shell::InputChannel channel;
  // Four of these names start a command, the last two start none. With lockScreen that makes five
  // lines, two of them from loginctl.
  for (const char* name : {"lock", "task_manager", "shutdown", "reboot", "unknown", ""})
    ASSERT_TRUE(call(channel, "keyCombo", rt::Map{{"name", name}}).ok());
  ASSERT_TRUE(call(channel, "lockScreen").ok());
  std::vector<std::string> got = lines(5);
  std::sort(got.begin(), got.end());  // the commands run concurrently
  // The first entry ends in a space because the script echoes the name, a space and then an empty
  // argument list.
  EXPECT_THAT(got, ::testing::ElementsAre("gnome-system-monitor ", "loginctl lock-session", "loginctl lock-session",
                                          "systemctl poweroff", "systemctl reboot"));
}

TEST_P(DesktopCommandTest, ACommandThatCannotStartIsAWarningAndTheCallSucceeds) {
  env_.set("PATH", out_.path());  // no programs there
  std::vector<std::string> warnings;
  // GLib takes a plain function pointer, so the lambda captures nothing and gets the vector
  // through the data pointer.
  guint handler = g_log_set_handler(
      nullptr, G_LOG_LEVEL_WARNING,
      [](const gchar*, GLogLevelFlags, const gchar* message, gpointer data) {
        static_cast<std::vector<std::string>*>(data)->emplace_back(message);
      },
      &warnings);
  shell::InputChannel channel;
  EXPECT_TRUE(call(channel, "lockScreen").ok());
  EXPECT_TRUE(call(channel, "keyCombo", rt::Map{{"name", "reboot"}}).ok());
  // Removed before the first ASSERT that could leave the test, because the handler points at a
  // local vector.
  g_log_remove_handler(nullptr, handler);
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_TRUE(g_str_has_prefix(warnings[0].c_str(), "input channel: loginctl lock-session failed: ")) << warnings[0];
  EXPECT_TRUE(g_str_has_prefix(warnings[1].c_str(), "input channel: systemctl reboot failed: ")) << warnings[1];
}

// Named by index because the descriptions contain spaces, which GoogleTest does not accept in test
// names.
INSTANTIATE_TEST_SUITE_P(Environments, InputChannelNoDisplayTest, ::testing::ValuesIn(kEnvironments),
                         [](const auto& info) { return "Case" + std::to_string(info.index); });
// Just one environment is used here, so a constant name stays unique.
INSTANTIATE_TEST_SUITE_P(Environments, DesktopCommandTest, ::testing::Values(kEnvironments[0]),
                         [](const auto& info) { return "NoDisplay"; });

}  // namespace
}  // namespace vx::test
