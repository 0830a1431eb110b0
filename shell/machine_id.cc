// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/machine_id.h"

#include <glib.h>

#include "shell/x_handles.h"

namespace vx::shell {
namespace {

// Reads a whole file and cuts it at the first line break, or keeps all of it when there is none.
// An unreadable file and an empty first line both give "", which sends MachineId() to the fallback
// path.
std::string firstLine(const char* path) {
  gchar* raw = nullptr;
  gsize size = 0;
  if (!g_file_get_contents(path, &raw, &size, nullptr)) return {};
  GMallocPtr<gchar> contents(raw);
  std::string text(contents.get(), size);
  return text.substr(0, text.find('\n'));
}

}  // namespace

std::string MachineId(const char* primary, const char* fallback) {
  std::string id = firstLine(primary);
  if (id.empty()) id = firstLine(fallback);
  return id;
}

}  // namespace vx::shell
