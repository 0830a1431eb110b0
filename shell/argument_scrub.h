// SPDX-License-Identifier: GPL-3.0-or-later
// The session password of a deep link ("vexel://<id>?pw=<password>", or a
// web link with the same parameter) must not stay readable in the process's
// arguments (ps, /proc/<pid>/cmdline) for as long as the program runs. The
// program hands the application a copy of its arguments and then blanks the
// password in the original ones, which are what the system shows.
#pragma once

namespace vx::shell {

// Overwrites in place, with '*', the value of every "pw" query parameter of
// a link argument (one holding "://"); any other argument is left alone.
// The length does not change.
void ScrubLinkSecrets(char* argument);

}  // namespace vx::shell
