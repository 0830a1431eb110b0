// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/application_id.h"

#include <glib.h>
#include <pwd.h>
#include <unistd.h>

namespace {

constexpr char kApplicationId[] = "com.vexel.vexel";

}  // namespace

std::string ApplicationIdFor(const std::string& config_dir, const std::string& default_config_dir) {
  if (config_dir == default_config_dir) return kApplicationId;
  gchar* digest = g_compute_checksum_for_string(G_CHECKSUM_SHA256, config_dir.c_str(), -1);
  // A bus name element may not start with a digit.
  std::string id = std::string(kApplicationId) + ".d" + std::string(digest, 16);
  g_free(digest);
  return id;
}

std::string CurrentApplicationId() {
  // Read from the password database rather than HOME, so changing HOME can move the directory in
  // use but not the standard one.
  const struct passwd* entry = getpwuid(getuid());
  std::string home = entry && entry->pw_dir ? entry->pw_dir : g_get_home_dir();
  g_autofree gchar* standard = g_build_filename(home.c_str(), ".config", nullptr);
  return ApplicationIdFor(g_get_user_config_dir(), standard);
}
