// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/host/hosted_session_card.h"

#include "app/l10n/app_localizations.h"
#include "app/l10n/l10n_keys.h"
#include "app/state/app_controller.h"
#include "app/ui/host/end_hosted_session.h"
#include "base/scheduler.h"

namespace vx {

namespace k = L10nKey;

// Shows one block per hosted session, rebuilding them all in update only when the sessions, their
// order or the language object differ from what is shown.
HostedSessionCard::HostedSessionCard(std::shared_ptr<AppController> controller, const L10n& l10n)
    : VxCardContent(0),
      VxCard(content_, VxCard::Options{.title = l10n[k::hostedTitle], .subtitle = l10n[k::hostedSubtitle]}),
      controller_(std::move(controller)),
      l10n_(&l10n) {
  set_name("vx-hosted-session-card");
}

void HostedSessionCard::update(const std::vector<std::shared_ptr<SessionEngine>>& sessions, const L10n& l10n) {
  setTitle(l10n[k::hostedTitle]);
  setSubtitle(l10n[k::hostedSubtitle]);
  bool same = blocks_.size() == sessions.size() && l10n_ == &l10n;
  // The size check comes first and same ends the loop, so blocks_ is never indexed past its end.
  for (std::size_t i = 0; same && i < sessions.size(); ++i) same = blocks_[i]->engine() == sessions[i];
  if (same) return;
  l10n_ = &l10n;
  blocks_.clear();
  // The lambda takes the controller and not this, because the posted work may run after the block,
  // or the card itself, is gone.
  auto controller = controller_;
  for (const auto& engine : sessions) {
    // On the next turn: the removal rebuilds this card, the button included.
    auto end = [controller](std::shared_ptr<SessionEngine> e) {
      currentScheduler()->post([controller, e] { spawn(endHostedSession(controller, e), "session end failed: "); });
    };
    blocks_.push_back(std::make_unique<HostedSessionBlock>(engine, l10n, end));
    content_.pack_start(*blocks_.back(), Gtk::PACK_SHRINK);
    blocks_.back()->show();
  }
}

}  // namespace vx
