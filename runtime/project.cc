#include "runtime/project.h"

#include <glib.h>

#include "runtime/app_entry.h"

namespace vx::rt {

Project::Project() {
  g_autofree char* exe = g_file_read_link("/proc/self/exe", nullptr);
  if (!exe) return;  // loading then fails with a message naming the empty path
  g_autofree char* dir = g_path_get_dirname(exe);
  g_autofree char* path = g_build_filename(dir, "lib", kAppLibraryName, nullptr);
  appLibrary_ = path;
}

void Project::setEntrypointArguments(char** arguments) {
  arguments_.clear();
  for (char** a = arguments; a && *a; ++a) arguments_.emplace_back(*a);
}

}  // namespace vx::rt
