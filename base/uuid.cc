// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/uuid.h"

#include <glib.h>

namespace vx {

std::string newUuid() {
  gchar* id = g_uuid_string_random();
  std::string out(id);
  g_free(id);
  return out;
}

}  // namespace vx
