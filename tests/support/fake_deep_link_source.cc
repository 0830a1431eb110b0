// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/fake_deep_link_source.h"

#include <memory>

namespace vx::test {

// Adds a link listener and an error listener to separate lists and returns one connection that
// drops both. The shared pointers let its closure own the two connections and still be copyable.
rt::Connection FakeDeepLinkSource::listen(std::function<void(const std::string&)> onLink,
                                          std::function<void(const std::string&)> onError) {
  // One connection removes both listeners.
  auto link = std::make_shared<rt::Connection>(links_.add(std::move(onLink)));
  // A missing onError becomes a no-op, so no empty function is stored.
  auto error = std::make_shared<rt::Connection>(errors_.add(onError ? std::move(onError) : [](const std::string&) {}));
  return rt::Connection([link, error] {
    link->reset();
    error->reset();
  });
}

}  // namespace vx::test
