// SPDX-License-Identifier: GPL-3.0-or-later
// Registering the program's link schemes ("vexel" and the earlier name's
// "tolvane") with the user's desktop, so that opening such a link runs this
// program with the link (and a running instance receives it). An installed
// package brings its own desktop entry; this covers a program run from
// anywhere else (a build tree, an unpacked archive). For each scheme that no
// program handles yet, or that this registration handles already, it writes
// a hidden desktop entry of its own for the running executable in the
// user's data directory and makes it the scheme's default in the user's
// "mimeapps.list". A scheme another program handles is left alone: that is
// the user's or an installed package's choice. Main thread only.
#pragma once

#include <functional>
#include <string>
#include <vector>

struct UrlSchemeSetup {
  // The user's data and configuration directories (XDG_DATA_HOME,
  // XDG_CONFIG_HOME).
  std::string data_dir;
  std::string config_dir;
  // Absolute path of the running program.
  std::string executable;
  // The desktop-file ID that handles a scheme now; "" when none does.
  std::function<std::string(const std::string& scheme)> handler_of;
};

inline constexpr char kUrlHandlerDesktopId[] = "com.vexel.vexel.url-handler.desktop";

// Returns the schemes this program now handles through its own entry.
std::vector<std::string> RegisterUrlSchemes(const UrlSchemeSetup& setup);
// RegisterUrlSchemes() for this user and this executable, with GIO's view of
// the current handlers. Failures are warnings; nothing else depends on it.
void RegisterUrlSchemesForThisUser();
// An Exec value for a program path, quoted the way desktop entries require
// when the path holds a space or a reserved character.
std::string DesktopExecQuote(const std::string& path);
