// SPDX-License-Identifier: GPL-3.0-or-later
// libraryFolder(): the folder that holds the program's own libraries, found
// at run time as the folder of libvx_runtime.so itself. libapp.so sits
// beside it in every layout: bin/lib in the build tree
// (the program finds it through its run-time path $ORIGIN/lib) and
// <prefix>/lib/<triplet>/vexel once installed. Any thread.
#pragma once

#include <string>

namespace vx::rt {

// An absolute, normalised path without a trailing slash. Falls back to
// "<folder of the executable>/lib" should the loader not name the library.
std::string libraryFolder();

}  // namespace vx::rt
