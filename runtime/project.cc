// SPDX-License-Identifier: GPL-3.0-or-later
#include "runtime/project.h"

#include <glib.h>

#include "runtime/app_entry.h"
#include "runtime/library_folder.h"

namespace vx::rt {

Project::Project() {
  g_autofree char* path = g_build_filename(libraryFolder().c_str(), kAppLibraryName, nullptr);
  appLibrary_ = path;
}

void Project::setEntrypointArguments(char** arguments) {
  // Replaces earlier arguments, so a null or empty vector leaves none.
  arguments_.clear();
  for (char** a = arguments; a && *a; ++a) arguments_.emplace_back(*a);
}

}  // namespace vx::rt
