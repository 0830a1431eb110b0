// SPDX-License-Identifier: GPL-3.0-or-later
// Paths on the host as the files panel walks them: joining a folder and a
// name, and the parent of a path, with the host's own separator (a
// backslash when the path holds one, a slash otherwise). "" is the host's
// top level. Pure; any thread.
#pragma once

#include <string>

namespace vx::remote_paths {

std::string join(const std::string& base, const std::string& name);
std::string parent(const std::string& path);

}  // namespace vx::remote_paths
