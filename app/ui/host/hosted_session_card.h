// SPDX-License-Identifier: GPL-3.0-or-later
// HostedSessionCard: the home screen's second card while this device hosts
// live sessions, "Session in progress": one HostedSessionBlock per session,
// in the given order, each with its own "End session". Nothing can be
// started from it. Main thread only.
#pragma once

#include <gtkmm/box.h>

#include <memory>
#include <vector>

#include "app/ui/common/vx_card.h"
#include "app/ui/common/vx_card_content.h"
#include "app/ui/host/hosted_session_block.h"

namespace vx {

class AppController;
class L10n;

class HostedSessionCard : private VxCardContent, public VxCard {
 public:
  HostedSessionCard(std::shared_ptr<AppController> controller, const L10n& l10n);

  // Shows these sessions (blocks are kept for sessions still listed).
  void update(const std::vector<std::shared_ptr<SessionEngine>>& sessions, const L10n& l10n);

  const std::vector<std::unique_ptr<HostedSessionBlock>>& blocks() const { return blocks_; }

 private:
  std::shared_ptr<AppController> controller_;
  const L10n* l10n_;
  std::vector<std::unique_ptr<HostedSessionBlock>> blocks_;
};

}  // namespace vx
