// libraryFolder(): the folder that holds the program's own libraries, found
// at run time as the folder of libvx_runtime.so itself. libapp.so and its
// "assets/" tree sit beside it in every layout: bin/lib in the build tree
// (the program finds it through its run-time path $ORIGIN/lib) and
// <prefix>/lib/vexel once installed ($ORIGIN/../lib/vexel). Any thread.
#pragma once

#include <string>

namespace vx::rt {

// An absolute, normalised path without a trailing slash. Falls back to
// "<folder of the executable>/lib" should the loader not name the library.
std::string libraryFolder();

}  // namespace vx::rt
