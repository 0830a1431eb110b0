// SPDX-License-Identifier: GPL-3.0-or-later
// The app channel "com.vexel/app" through the real messenger, against a
// private XDG configuration directory whose path holds spaces and a single
// quote. The written autostart entry is read back with GKeyFile, and its
// Exec value is split again with the shell rules.
#include "shell/app_channel.h"

#include <gio/gio.h>
#include <glib.h>
#include <glib/gstdio.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <optional>

#include "runtime/main_loop_messenger.h"
#include "tests/support/loop.h"

namespace {

using vx::rt::MethodResult;
using vx::rt::Value;

// Drives the app channel through a real messenger and judges it by its answers and by the
// autostart folder on disk, which is the only state it is checked on. A call is sent, the main
// loop runs until the answer arrives, and then the test looks at the files. The configuration
// directory is shared by all tests in the process and deleted before each one, so a test creates
// the files it needs itself.
std::string ReadLink(const char* path) {
  g_autofree char* target = g_file_read_link(path, nullptr);
  return target ? target : "";
}

// Parses the entry like a desktop would and returns the argv of its Exec.
std::vector<std::string> ExecArgv(const std::string& entryPath) {
  g_autoptr(GKeyFile) file = g_key_file_new();
  g_autoptr(GError) error = nullptr;
  EXPECT_TRUE(g_key_file_load_from_file(file, entryPath.c_str(), G_KEY_FILE_NONE, &error))
      << (error ? error->message : "");
  // Undoes the escapes of the key file format first; the shell parser below then undoes the
  // quoting. A path survives only if it was written with both layers in the opposite order.
  g_autofree char* exec = g_key_file_get_string(file, "Desktop Entry", "Exec", nullptr);
  if (!exec) return {};
  int argc = 0;
  char** argv = nullptr;
  EXPECT_TRUE(g_shell_parse_argv(exec, &argc, &argv, nullptr)) << exec;
  // If parsing fails, argc and argv keep their initial zero and null, which gives an empty vector,
  // and g_strfreev accepts null.
  std::vector<std::string> result(argv, argv + argc);
  g_strfreev(argv);
  return result;
}

std::string ReadFile(const std::string& path) {
  g_autofree char* text = nullptr;
  gsize length = 0;
  // A file that cannot be read gives the same empty string as an empty file.
  if (!g_file_get_contents(path.c_str(), &text, &length, nullptr)) return "";
  return std::string(text, length);
}

// Deletes children before their parent, because g_file_delete does not remove a directory that
// still has entries. For a plain file or a missing path there is no enumerator and only the delete
// is tried. Errors are ignored, so it can be called on a path that does not exist.
void RemoveTree(const std::string& path) {
  g_autoptr(GFile) file = g_file_new_for_path(path.c_str());
  g_autoptr(GFileEnumerator) children = g_file_enumerate_children(
      file, G_FILE_ATTRIBUTE_STANDARD_NAME, G_FILE_QUERY_INFO_NOFOLLOW_SYMLINKS, nullptr, nullptr);
  if (children) {
    GFileInfo* info = nullptr;
    while ((info = g_file_enumerator_next_file(children, nullptr, nullptr))) {
      g_autofree char* child = g_build_filename(path.c_str(), g_file_info_get_name(info), nullptr);
      RemoveTree(child);
      // The enumerator hands over a reference to each info, which has to be released here.
      g_object_unref(info);
    }
  }
  g_file_delete(file, nullptr, nullptr);
}

class AppChannel : public ::testing::Test {
 protected:
  // GLib reads XDG_CONFIG_HOME once per process: every test shares one
  // configuration directory and starts with an empty autostart folder.
  static void SetUpTestSuite() {
    g_autofree char* base = g_dir_make_tmp("vexel app channel XXXXXX", nullptr);
    ASSERT_NE(base, nullptr);
    base_ = base;
    config_ = base_ + "/it's a config dir";
    g_setenv("XDG_CONFIG_HOME", config_.c_str(), TRUE);
    // Fails if something in the process asked GLib for the directory before the variable was set,
    // since the tests would then work on the user's real configuration.
    ASSERT_EQ(std::string(g_get_user_config_dir()), config_);
  }
  static void TearDownTestSuite() { RemoveTree(base_); }

  void SetUp() override {
    // Removes the configuration directory itself and not just its contents, so enabling has to
    // create the whole path.
    RemoveTree(config_);
    messenger_ = std::make_shared<vx::rt::MainLoopMessenger>();
    app_channel_register(messenger_.get());
  }

  // The answer comes through a callback, so the loop runs until it is there. If it never comes,
  // the expectation fails and the caller gets noHandler, which is no success.
  MethodResult call(const std::string& method, const Value& args = Value()) {
    std::optional<MethodResult> answer;
    messenger_->invokeMethod(kAppChannelName, method, args, [&](MethodResult r) { answer = std::move(r); });
    EXPECT_TRUE(vx::test::runLoopUntil([&] { return answer.has_value(); }));
    return answer.value_or(MethodResult::noHandler());
  }
  static Value enabled(Value v) { return Value(vx::rt::Map{{"enabled", std::move(v)}}); }

  std::string autostart(const char* name) const { return config_ + "/autostart/" + name; }
  // Creates the parent directories too, so a path such as vexel.desktop/inner turns the entry's
  // name into a non-empty directory.
  void touch(const std::string& path) const {
    g_autofree char* dir = g_path_get_dirname(path.c_str());
    g_mkdir_with_parents(dir, 0700);
    ASSERT_TRUE(g_file_set_contents(path.c_str(), "[Desktop Entry]\n", -1, nullptr));
  }
  static bool exists(const std::string& path) { return g_file_test(path.c_str(), G_FILE_TEST_EXISTS); }

  static std::string base_;
  static std::string config_;
  std::shared_ptr<vx::rt::MainLoopMessenger> messenger_;
};

std::string AppChannel::base_;
std::string AppChannel::config_;

TEST_F(AppChannel, EnablingWritesTheEntryForThisExecutableAndDisablingRemovesIt) {
  EXPECT_EQ(call("isLaunchAtLogin").value, Value(false));

  MethodResult on = call("setLaunchAtLogin", enabled(Value(true)));
  ASSERT_EQ(on.kind, MethodResult::Kind::Success);
  EXPECT_TRUE(on.value.isNull());

  const std::string entry = autostart("vexel.desktop");
  // The link names the running test binary, which is the executable the entry must start.
  std::string exe = ReadLink("/proc/self/exe");
  g_autofree char* quoted = g_shell_quote(exe.c_str());
  EXPECT_EQ(ReadFile(entry), std::string("[Desktop Entry]\nType=Application\nName=Vexel\nExec=") + quoted +
                                 "\nIcon=vexel\nTerminal=false\nX-GNOME-Autostart-enabled=true\n");
  EXPECT_EQ(ExecArgv(entry), std::vector<std::string>{exe});
  // The missing directory was created private.
  GStatBuf st;
  ASSERT_EQ(g_stat((config_ + "/autostart").c_str(), &st), 0);
  // The mask drops the file type bits, which st_mode also holds.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(call("isLaunchAtLogin").value, Value(true));

  // Enabling again rewrites the entry in place.
  touch(entry);
  EXPECT_EQ(call("setLaunchAtLogin", enabled(Value(true))).kind, MethodResult::Kind::Success);
  EXPECT_EQ(ExecArgv(entry), std::vector<std::string>{exe});

  MethodResult off = call("setLaunchAtLogin", enabled(Value(false)));
  EXPECT_EQ(off.kind, MethodResult::Kind::Success);
  EXPECT_FALSE(exists(entry));
  EXPECT_EQ(call("isLaunchAtLogin").value, Value(false));
  // Disabling with nothing there succeeds as well.
  EXPECT_EQ(call("setLaunchAtLogin", enabled(Value(false))).kind, MethodResult::Kind::Success);
}

TEST_F(AppChannel, QuotesAnExecutablePathWithSpacesAndQuotesIntoOneExecArgument) {
  // Covers spaces, single quotes, double quotes, a dollar sign and backticks. Each path must come
  // back as one argument with these characters unchanged.
  const std::string paths[] = {"/opt/my apps/it's vexel/vexel", "/tmp/'quoted'/a b/vexel", "/usr/bin/vexel",
                               "/opt/x/\"double\" $HOME `cmd`/vexel"};
  for (const auto& exe : paths) {
    // Called directly, because the channel method writes the path of the running executable and
    // could not be given these.
    ASSERT_TRUE(WriteAutostartEntry(exe)) << exe;
    EXPECT_EQ(ExecArgv(autostart("vexel.desktop")), std::vector<std::string>{exe});
  }
  // No temporary file is left beside the entry.
  g_autoptr(GDir) dir = g_dir_open((config_ + "/autostart").c_str(), 0, nullptr);
  ASSERT_NE(dir, nullptr);
  std::vector<std::string> names;
  while (const char* name = g_dir_read_name(dir)) names.emplace_back(name);
  EXPECT_EQ(names, std::vector<std::string>{"vexel.desktop"});
}

TEST_F(AppChannel, CountsTheEarlierNameAndRemovesItOnEverySetCall) {
  // Both rounds start with only the earlier name present, which already counts as on. Disabling
  // must leave neither file, and enabling must leave just the new one.
  for (bool enable : {false, true}) {
    RemoveTree(config_);
    touch(autostart("tolvane.desktop"));
    EXPECT_EQ(call("isLaunchAtLogin").value, Value(true));
    EXPECT_EQ(call("setLaunchAtLogin", enabled(Value(enable))).kind, MethodResult::Kind::Success);
    EXPECT_FALSE(exists(autostart("tolvane.desktop")));
    EXPECT_EQ(exists(autostart("vexel.desktop")), enable);
    EXPECT_EQ(call("isLaunchAtLogin").value, Value(enable));
  }
}

TEST_F(AppChannel, TreatsEveryArgumentButABoolTrueAsDisabling) {
  // A bare true is not enough: it has to sit in a map under enabled, spelled in lower case, and be
  // a bool rather than the text true or the number 1.
  const Value arguments[] = {
      Value(),
      Value(true),
      Value(vx::rt::Map{}),
      enabled(Value("true")),
      enabled(Value(1)),
      enabled(Value()),
      Value(vx::rt::List{Value(true)}),
      Value(vx::rt::Map{{"Enabled", Value(true)}}),
  };
  for (const auto& args : arguments) {
    // Put back in every round, so that each argument has an entry to remove.
    touch(autostart("vexel.desktop"));
    EXPECT_EQ(call("setLaunchAtLogin", args).kind, MethodResult::Kind::Success);
    EXPECT_FALSE(exists(autostart("vexel.desktop")));
  }
}

TEST_F(AppChannel, AnswersTheErrorWhenTheEntryCannotBeWrittenOrRemoved) {
  struct Case {
    const char* what;
    bool enable;
    std::function<void()> arrange;
  };
  // The write case has to stay last, because the checks after the loop open the folder it leaves.
  // After the first case autostart would be a file and could not be opened.
  const Case cases[] = {
      // "autostart" is a file: the directory cannot be created.
      {"directory blocked", true, [&] { touch(config_ + "/autostart"); }},
      // The entry's name is taken by a non-empty directory: the rename fails,
      // and removing it fails too while it still exists.
      {"removal blocked", false, [&] { touch(autostart("vexel.desktop/inner")); }},
      {"write blocked", true, [&] { touch(autostart("vexel.desktop/inner")); }},
  };
  for (const auto& c : cases) {
    RemoveTree(config_);
    c.arrange();
    MethodResult r = call("setLaunchAtLogin", enabled(Value(c.enable)));
    EXPECT_EQ(r.kind, MethodResult::Kind::Error) << c.what;
    EXPECT_EQ(r.code, "launch_at_login") << c.what;
    EXPECT_EQ(r.message, "autostart entry write failed") << c.what;
    EXPECT_TRUE(r.details.isNull()) << c.what;
  }
  // The failed write (the last case) left no temporary file behind.
  g_autoptr(GDir) dir = g_dir_open((config_ + "/autostart").c_str(), 0, nullptr);
  ASSERT_NE(dir, nullptr);
  std::vector<std::string> names;
  while (const char* name = g_dir_read_name(dir)) names.emplace_back(name);
  // The name found here is the directory that blocked the write, not a written entry.
  EXPECT_EQ(names, std::vector<std::string>{"vexel.desktop"});
}

TEST_F(AppChannel, IgnoresDockVisibilityAndDoesNotImplementOtherMethods) {
  for (const Value& args : {Value(), Value(true), Value(vx::rt::Map{{"visible", Value(false)}})}) {
    MethodResult r = call("setDockVisible", args);
    EXPECT_EQ(r.kind, MethodResult::Kind::Success);
    EXPECT_TRUE(r.value.isNull());
  }
  // Method names are matched with their case, so setlaunchatlogin is unknown, and an empty name is
  // answered in the same way.
  for (const char* method : {"setlaunchatlogin", "hideDock", ""}) {
    EXPECT_EQ(call(method).kind, MethodResult::Kind::NotImplemented) << method;
  }
  // The folder was never created, so neither the dock calls nor the unknown methods touched the
  // autostart state.
  EXPECT_FALSE(exists(config_ + "/autostart"));
}

}  // namespace
