// SPDX-License-Identifier: GPL-3.0-or-later
// Starts a desktop command (`Spawn`) without waiting for it: the command line
// is split into words by shell rules, the program is looked up in the search
// path and run directly from an argument vector, never through a shell.
// Only the channel's fixed command lines come here; nothing of a call's
// arguments is ever part of one. Main thread.
#pragma once

namespace vx::shell {

// False when the command could not be started; a toolkit warning
// "input channel: %s failed: %s" then names the command line and the error.
bool Spawn(const char* commandLine);

}  // namespace vx::shell
