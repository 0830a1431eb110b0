// SPDX-License-Identifier: GPL-3.0-or-later
#include "runtime/library_folder.h"

#include <dlfcn.h>
#include <glib.h>

namespace vx::rt {

std::string libraryFolder() {
  // Any address inside this library names it; the loader reports the path
  // it opened, which may still contain "$ORIGIN/.." steps.
  Dl_info info{};
  if (dladdr(reinterpret_cast<const void*>(&libraryFolder), &info) != 0 && info.dli_fname &&
      g_path_is_absolute(info.dli_fname)) {
    g_autofree char* dir = g_path_get_dirname(info.dli_fname);
    g_autofree char* clean = g_canonicalize_filename(dir, nullptr);
    return clean;
  }
  g_autofree char* exe = g_file_read_link("/proc/self/exe", nullptr);
  if (!exe) return "lib";
  g_autofree char* dir = g_path_get_dirname(exe);
  g_autofree char* lib = g_build_filename(dir, "lib", nullptr);
  return lib;
}

}  // namespace vx::rt
