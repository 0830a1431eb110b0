// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/app_channel.h"

#include <glib.h>
#include <glib/gstdio.h>

#include "runtime/messenger.h"

namespace {

constexpr char kLaunchAtLoginError[] = "launch_at_login";
constexpr char kLaunchAtLoginMessage[] = "autostart entry write failed";

std::string AutostartFile(const char* name) {
  g_autofree char* path = g_build_filename(g_get_user_config_dir(), "autostart", name, nullptr);
  return path;
}

// Only a map holding a bool "enabled" can enable; anything else disables.
bool EnabledArgument(const vx::rt::Value& args) {
  const vx::rt::Value* enabled = args.find("enabled");
  const bool* b = enabled ? enabled->asBool() : nullptr;
  return b && *b;
}

}  // namespace

std::string AutostartPath() { return AutostartFile("vexel.desktop"); }

std::string LegacyAutostartPath() { return AutostartFile("tolvane.desktop"); }

bool IsLaunchAtLogin() {
  return g_file_test(AutostartPath().c_str(), G_FILE_TEST_EXISTS) ||
         g_file_test(LegacyAutostartPath().c_str(), G_FILE_TEST_EXISTS);
}

std::string AutostartEntry(const std::string& executable_path) {
  g_autofree char* quoted = g_shell_quote(executable_path.c_str());
  std::string text;
  text += "[Desktop Entry]\n";
  text += "Type=Application\n";
  text += "Name=Vexel\n";
  text += std::string("Exec=") + quoted + "\n";
  text += "Icon=vexel\n";
  text += "Terminal=false\n";
  text += "X-GNOME-Autostart-enabled=true\n";
  return text;
}

bool WriteAutostartEntry(const std::string& executable_path) {
  std::string path = AutostartPath();
  g_autofree char* dir = g_path_get_dirname(path.c_str());
  if (g_mkdir_with_parents(dir, 0700) != 0) return false;
  std::string text = AutostartEntry(executable_path);
  // g_file_set_contents writes a temporary file beside the target and renames
  // it over the target: the entry is replaced whole or not at all.
  return g_file_set_contents(path.c_str(), text.data(), static_cast<gssize>(text.size()), nullptr);
}

bool SetLaunchAtLogin(bool enabled) {
  std::string current = AutostartPath();
  // The earlier name goes whatever is asked; whether that worked shows below.
  g_remove(LegacyAutostartPath().c_str());
  if (enabled) {
    g_autofree char* executable = g_file_read_link("/proc/self/exe", nullptr);
    if (!executable) return false;
    return WriteAutostartEntry(executable);
  }
  if (g_remove(current.c_str()) == 0) return true;
  // Nothing to delete is fine; an entry that is still there is not.
  return !IsLaunchAtLogin();
}

void AppChannelHandleCall(const std::string& method, const vx::rt::Value& args, vx::rt::Reply reply) {
  using vx::rt::MethodResult;
  if (method == "setDockVisible") {
    reply(MethodResult::success());
  } else if (method == "setLaunchAtLogin") {
    if (SetLaunchAtLogin(EnabledArgument(args))) {
      reply(MethodResult::success());
    } else {
      reply(MethodResult::error(kLaunchAtLoginError, kLaunchAtLoginMessage));
    }
  } else if (method == "isLaunchAtLogin") {
    reply(MethodResult::success(IsLaunchAtLogin()));
  } else {
    reply(MethodResult::notImplemented());
  }
}

void app_channel_register(vx::rt::Messenger* messenger) {
  messenger->setMethodHandler(kAppChannelName, AppChannelHandleCall);
}
