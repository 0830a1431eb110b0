// SPDX-License-Identifier: GPL-3.0-or-later
// FakeDeepLinkSource: a deep-link facility for tests. The test sets the
// initial link and pushes later links or errors to whoever listens.
// Main thread only.
#pragma once

#include <optional>
#include <string>

#include "runtime/deep_link_source.h"
#include "runtime/listener_list.h"

namespace vx::test {

class FakeDeepLinkSource : public rt::DeepLinkSource {
 public:
  std::optional<std::string> initial;

  void emitLink(const std::string& link) { links_.notify(link); }
  void emitError(const std::string& error) { errors_.notify(error); }
  bool hasListeners() const { return !links_.empty(); }

  std::optional<std::string> initialLink() const override { return initial; }
  rt::Connection listen(std::function<void(const std::string&)> onLink,
                        std::function<void(const std::string&)> onError) override;

 private:
  rt::ListenerList<const std::string&> links_;
  rt::ListenerList<const std::string&> errors_;
};

}  // namespace vx::test
