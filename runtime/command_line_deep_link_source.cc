#include "runtime/command_line_deep_link_source.h"

#include <glib.h>

namespace vx::rt {

CommandLineDeepLinkSource::CommandLineDeepLinkSource(const std::vector<std::string>& arguments) {
  for (const auto& arg : arguments) {
    // Options ("--background") and plain paths have no scheme.
    if (g_uri_peek_scheme(arg.c_str())) {
      initial_ = arg;
      break;
    }
  }
}

std::optional<std::string> CommandLineDeepLinkSource::initialLink() const { return initial_; }

Connection CommandLineDeepLinkSource::listen(std::function<void(const std::string&)>,
                                             std::function<void(const std::string&)>) {
  // Nothing arrives later (see the class comment): there is nothing to hold.
  return Connection();
}

}  // namespace vx::rt
