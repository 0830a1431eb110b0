// SPDX-License-Identifier: GPL-3.0-or-later
// The native channel "com.vexel/app": shell functions the app cannot do
// itself. On this desktop that is launch at login, kept as a per-user
// autostart entry "vexel.desktop" in the XDG configuration directory; dock
// visibility does not exist here. The channel keeps no state in memory.
// Main thread only: every call runs to completion on the main loop.
#pragma once

#include <string>

#include "runtime/channel_value.h"

namespace vx::rt {
class Messenger;
}

inline constexpr char kAppChannelName[] = "com.vexel/app";

// Installs the channel's handler on the messenger.
void app_channel_register(vx::rt::Messenger* messenger);

// The channel's method handler (answers before returning).
void AppChannelHandleCall(const std::string& method, const vx::rt::Value& args, vx::rt::Reply reply);

// <config>/autostart/vexel.desktop, and the earlier product's entry
// <config>/autostart/tolvane.desktop (only ever tested and removed).
std::string AutostartPath();
std::string LegacyAutostartPath();
// True while either entry exists.
bool IsLaunchAtLogin();
// Writes (enabled) or removes (disabled) the entry; true on success.
bool SetLaunchAtLogin(bool enabled);
// The entry's text for an executable path.
std::string AutostartEntry(const std::string& executable_path);
// Writes the entry for executable_path as a whole file (temporary file, then
// rename), creating the directory with mode 0700 when missing.
bool WriteAutostartEntry(const std::string& executable_path);
