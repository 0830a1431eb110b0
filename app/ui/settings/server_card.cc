// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/settings/server_card.h"

#include "app/l10n/l10n_keys.h"
#include "app/services/account/http/url_policy.h"
#include "app/state/app_controller.h"
#include "app/state/server_check.h"
#include "app/ui/util/text_utils.h"

namespace vx {

namespace k = L10nKey;

ServerCard::ServerCard(const SettingsContext& context)
    : SettingsCard(context),
      test_("", [this] { spawn(runTest(), "server test failed: "); }),
      save_("", [this] { save(); }),
      card_(body_, VxCard::Options{.title = context.l10n()[k::serverSection]}) {
  set_name("vx-server-card");
  help_.set_xalign(0);
  help_.set_line_wrap(true);
  help_.get_style_context()->add_class("vx-body-small");
  status_.set_xalign(0);
  status_.set_line_wrap(true);
  status_.set_selectable(true);
  status_.set_name("vx-server-status");
  buttons_.pack_start(test_, false, false);
  buttons_.pack_start(save_, false, false);
  body_.pack_start(help_, false, false);
  for (auto* field : {&signaling_, &account_, &fingerprint_}) {
    body_.pack_start(*field, false, false);
    field->entry().signal_activate().connect([this] { save(); });
  }
  body_.pack_start(buttons_, false, false);
  body_.pack_start(status_, false, false);
  pack_start(card_, false, false);
  show_all();
}

ServerAddress ServerCard::typed() const {
  return {trimmed(signaling_.text()), trimmed(account_.text()), trimmed(fingerprint_.text())};
}

void ServerCard::showStatus(std::string_view key, std::string detail) {
  statusKey_ = std::string(key);
  statusDetail_ = std::move(detail);
  refresh();
}

Task<void> ServerCard::runTest() {
  const WeakToken alive = lifetime_.token();
  ServerAddress address = typed();
  // Empty fields test the server that would be used without them.
  if (!address.names()) address = ctx_.controller().serverWithoutSettings();
  testing_ = true;
  showStatus(k::serverTesting);
  std::string problem = co_await checkServer(std::move(address));
  if (!alive.alive()) co_return;
  testing_ = false;
  if (problem.empty()) {
    showStatus(k::serverReachable);
  } else {
    showStatus(k::serverUnusable, problem);
  }
}

void ServerCard::save() {
  ServerAddress address = typed();
  if (address.names()) {
    if (auto problem = serverAddressProblem(address); !problem.empty()) {
      showStatus(k::serverUnusable, problem);
      return;
    }
  } else {
    address = {};
  }
  ctx_.change([address](AppSettings& s) { s.server = address; });
  showStatus(k::serverSaved);
}

void ServerCard::refresh() {
  const L10n& l10n = ctx_.l10n();
  card_.setTitle(l10n[k::serverSection]);
  help_.set_text(l10n[k::serverHelp]);
  signaling_.setLabel(l10n[k::signalingAddress]);
  account_.setLabel(l10n[k::accountAddress]);
  fingerprint_.setLabel(l10n[k::certificateFingerprint]);
  test_.setLabel(l10n[k::testServer]);
  save_.setLabel(l10n[k::save]);
  const ServerAddress fallback = ctx_.controller().serverWithoutSettings();
  signaling_.setHint(fallback.signalingUrl);
  account_.setHint(fallback.apiUrl);
  // The fields keep what the user types; they follow the stored choice only
  // when it changes (a save, the provisioning file).
  const ServerAddress& stored = ctx_.controller().settings().server;
  if (!filled_ || stored != shownFor_) {
    filled_ = true;
    shownFor_ = stored;
    signaling_.setText(stored.signalingUrl);
    account_.setText(stored.apiUrl);
    fingerprint_.setText(stored.certificateSha256);
  }
  status_.set_text(statusKey_.empty() ? "" : l10n[statusKey_] + statusDetail_);
  status_.set_visible(!statusKey_.empty());
}

}  // namespace vx
