// SPDX-License-Identifier: GPL-3.0-or-later
// installX11ErrorGuard: keeps an X protocol error from ending the program.
// Xlib's default error handler exits the process; the screen capture talks
// to the X server over a connection of its own and can draw an error while
// it is torn down (BadShmSeg on the shared-memory detach was seen when a
// capture stopped at the moment its window went away). The guard logs such
// errors and carries on. A handler installed before it (the toolkit's) keeps
// handling every error. Installed once per process; safe from any thread.
#pragma once

namespace vx::webrtc::gst {

void installX11ErrorGuard();

}  // namespace vx::webrtc::gst
