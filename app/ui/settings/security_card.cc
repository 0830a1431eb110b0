// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/settings/security_card.h"

#include "app/l10n/l10n_keys.h"
#include "app/state/app_controller.h"
#include "protocol/vx_ids.h"

#include <glibmm/datetime.h>

namespace vx {

namespace k = L10nKey;

SecurityCard::SecurityCard(const SettingsContext& context)
    : SettingsCard(context),
      incoming_("", context.writes(&AppSettings::acceptsIncoming)),
      autoLock_("", context.writes(&AppSettings::autoLock)),
      autoAccept_("", context.writes(&AppSettings::autoAcceptSessionPassword)),
      trust_("", context.writes(&AppSettings::trustAccountDevices)),
      permanent_(context),
      allow_([this](std::vector<std::string> ids) { ctx_.change([&ids](AppSettings& s) { s.allowList = ids; }); }),
      block_([this](std::vector<std::string> ids) { ctx_.change([&ids](AppSettings& s) { s.blockList = ids; }); }),
      permissions_(context),
      card_(body_, VxCard::Options{.title = context.l10n()[k::security]}) {
  set_name("vx-security-card");
  for (auto* divider : {&divider1_, &divider2_}) {
    divider->get_style_context()->add_class("vx-divider");
    divider->set_size_request(-1, 1);
  }
  failed_.get_style_context()->add_class("vx-body-small");
  failed_.set_xalign(0);
  lock_.set_name("vx-lock-notice");
  lock_.set_no_show_all(true);
  lock_.set_xalign(0);
  lock_.set_line_wrap(true);
  lock_.get_style_context()->add_class("vx-body-small");
  lock_.get_style_context()->add_class("vx-danger-text");
  for (Gtk::Widget* w :
       std::initializer_list<Gtk::Widget*>{&incoming_, &autoLock_, &autoAccept_, &trust_, &divider1_, &permanent_,
                                           &failed_, &lock_, &allow_, &block_, &divider2_, &permissions_}) {
    body_.pack_start(*w, false, false);
  }
  pack_start(card_, false, false);
  show_all();
}

// The first matching case wins. Signed out and not linked gives the not-linked text even if the
// last refusal was "totp_required"; a linked device with that refusal is told to enable two-factor
// first. A refusal with no case here falls through to the general explanation.
std::string SecurityCard::trustLine(const AppController& c, const L10n& l10n) {
  if (!c.account().isLoggedIn() && !c.identity().linked()) return l10n[k::deviceNotLinked];
  const auto& refusal = c.account().trustRefusal();
  if (refusal == "totp_required") return l10n[k::enableTwoFactorFirst];
  if (refusal == "account_required") return l10n[k::deviceNotLinked];
  return l10n[k::myDevicesExplained];
}

std::string SecurityCard::lockLine(const AppController& c, const L10n& l10n) {
  auto notice = c.incoming().lockNotice();
  if (!notice) return {};
  const std::string id = VxIds::format(notice->requesterId);
  const std::string who = notice->requesterName.empty() ? id : notice->requesterName + " (" + id + ")";
  auto until = Glib::DateTime::create_now_local(notice->until.micros() / 1'000'000);
  return l10n.lockNotice(who, notice->failures, until.format("%H:%M").raw(), notice->everybody);
}

void SecurityCard::refresh() {
  const L10n& l10n = ctx_.l10n();
  const AppController& c = ctx_.controller();
  const AppSettings& s = c.settings();
  card_.setTitle(l10n[k::security]);
  refreshSwitches({{&incoming_, k::acceptIncomingSwitch, k::acceptIncomingSubtitle, &AppSettings::acceptsIncoming},
                   {&autoLock_, k::autoLockSwitch, {}, &AppSettings::autoLock},
                   {&autoAccept_, k::autoAcceptSwitch, k::autoAcceptSubtitle, &AppSettings::autoAcceptSessionPassword},
                   {&trust_, k::myDevicesNoPassword, {}, &AppSettings::trustAccountDevices}},
                  l10n, s);
  trust_.setSubtitle(trustLine(c, l10n));
  trust_.setEnabled(c.account().isLoggedIn() || c.identity().linked());
  permanent_.refresh();
  failed_.set_text(l10n[k::failedAttemptsPrefix] + std::to_string(c.incoming().failedAttempts()) +
                   l10n[k::failedAttemptsSuffix]);
  const std::string lock = lockLine(c, l10n);
  lock_.set_text(lock);
  lock_.set_visible(!lock.empty());
  allow_.setLabel(l10n[k::allowList]);
  allow_.setHint(l10n[k::oneIdPerLine]);
  allow_.setIds(s.allowList);
  block_.setLabel(l10n[k::blockList]);
  block_.setHint(l10n[k::oneIdPerLine]);
  block_.setIds(s.blockList);
  permissions_.refresh();
}

}  // namespace vx
