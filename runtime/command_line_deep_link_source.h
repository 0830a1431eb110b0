// CommandLineDeepLinkSource: the deep-link facility of this desktop. A link
// reaches the program as an argument of its start (the desktop runs
// "vexel <link>" for the registered schemes); the program is not single-
// instance, so every link starts its own process and no link arrives while
// one runs. The initial link is the first argument that carries a URI scheme.
// Main thread only.
#pragma once

#include <string>
#include <vector>

#include "runtime/deep_link_source.h"

namespace vx::rt {

class CommandLineDeepLinkSource : public DeepLinkSource {
 public:
  explicit CommandLineDeepLinkSource(const std::vector<std::string>& arguments);

  std::optional<std::string> initialLink() const override;
  Connection listen(std::function<void(const std::string& link)> onLink,
                    std::function<void(const std::string& error)> onError) override;

 private:
  std::optional<std::string> initial_;
};

}  // namespace vx::rt
