// SPDX-License-Identifier: GPL-3.0-or-later
// The application ID the program registers on the session bus. One device is
// one configuration directory, and a device runs once: a second start of the
// same device hands its link to the running one. The user's own device (the
// configuration directory of the home in the password database) uses
// "com.vexel.vexel"; any other configuration directory (a test's, or a second
// device on the same desktop) adds an element derived from the directory's
// path, so two devices never take each other's starts.
#pragma once

#include <string>

// config_dir: the configuration directory in use; default_config_dir: the
// user's standard one.
std::string ApplicationIdFor(const std::string& config_dir, const std::string& default_config_dir);
// ApplicationIdFor() of this process's configuration directory.
std::string CurrentApplicationId();
