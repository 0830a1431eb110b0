// SPDX-License-Identifier: GPL-3.0-or-later
// The built program's own options, run without any display: "--help", "-h"
// and "--version" print and end with status 0 (starting the window would
// fail without a display), an unknown option is an error with a non-zero
// status, and nothing connects to a service.
#include <glib.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

Outcome RunVexel(const std::vector<std::string>& args) {
  std::vector<const char*> argv{VX_BIN_DIR "/vexel"};
  for (const auto& a : args) argv.push_back(a.c_str());
  argv.push_back(nullptr);
  gchar** env = g_get_environ();
  env = g_environ_unsetenv(env, "DISPLAY");
  env = g_environ_unsetenv(env, "WAYLAND_DISPLAY");
  // A service that would notice a connection: nothing listens on port 9.
  env = g_environ_setenv(env, "VEXEL_SIGNALING_URL", "ws://127.0.0.1:9/v1/ws", TRUE);
  gchar* out = nullptr;
  gchar* err = nullptr;
  gint wait = 0;
  GError* error = nullptr;
  Outcome o;
  if (g_spawn_sync(nullptr, const_cast<gchar**>(argv.data()), env, G_SPAWN_DEFAULT, nullptr, nullptr, &out, &err, &wait,
                   &error)) {
    o.status = WIFEXITED(wait) ? WEXITSTATUS(wait) : 128;
    o.out = out ? out : "";
    o.err = err ? err : "";
  } else {
    ADD_FAILURE() << error->message;
    g_error_free(error);
  }
  g_free(out);
  g_free(err);
  g_strfreev(env);
  return o;
}

TEST(VexelOptions, HelpAndVersionPrintAndEndAndUnknownOptionsAreErrors) {
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* printed;  // expected in standard output or error
  };
  const std::vector<Case> cases = {
      {{"--help"}, 0, "--background"},
      {{"-h"}, 0, "[LINK]"},
      {{"--version"}, 0, "vexel " VX_APP_VERSION},
      {{"--background", "--version"}, 0, "vexel " VX_APP_VERSION},
      {{"--no-such-option"}, 1, "Unknown option --no-such-option"},
      {{"-q", "vexel://123456782"}, 1, "Unknown option -q"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.front());
    Outcome o = RunVexel(c.args);
    EXPECT_EQ(o.status, c.status) << o.err;
    EXPECT_NE((o.out + o.err).find(c.printed), std::string::npos) << o.out << o.err;
    EXPECT_EQ(o.err.find("signaling"), std::string::npos) << o.err;
  }
}

}  // namespace
