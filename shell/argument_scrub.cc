// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/argument_scrub.h"

#include <cstring>

namespace vx::shell {

void ScrubLinkSecrets(char* argument) {
  if (!argument || !std::strstr(argument, "://")) return;
  char* query = std::strchr(argument, '?');
  if (!query) return;
  char* p = query + 1;
  while (*p && *p != '#') {
    char* end = p + std::strcspn(p, "&#");
    if (end - p >= 3 && std::strncmp(p, "pw=", 3) == 0) {
      for (char* c = p + 3; c < end; ++c) *c = '*';
    }
    p = *end == '&' ? end + 1 : end;
  }
}

}  // namespace vx::shell
