// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/services/desktop/notify_channel.h"

namespace vx {

Task<void> NotifyChannel::showIncoming(std::string, std::string) { co_return; }

Task<void> NotifyChannel::cancelIncoming() { co_return; }

}  // namespace vx
