// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/host/hosted_session_block.h"

#include "app/l10n/app_localizations.h"
#include "app/l10n/l10n_keys.h"
#include "app/services/session/session_engine.h"
#include "app/ui/home/home_style.h"
#include "app/ui/host/host_texts.h"
#include "app/ui/host/hosted_facts_of.h"
#include "app/ui/util/formatters.h"
#include "protocol/vx_ids.h"

namespace vx {

namespace k = L10nKey;

// Lays out one hosted session as a block and redraws it whenever that session reports a change.
// The constructor builds the fixed parts, subscribes, and calls refresh once to fill in the rest.
// Names, details and badges are worded by host_texts from facts read off the engine at each
// refresh, so the block keeps only what it needs to notice a difference: the last platform name
// and the last badge texts. The end button hands the engine to the owner's callback and does not
// end the session itself.
HostedSessionBlock::HostedSessionBlock(std::shared_ptr<SessionEngine> engine, const L10n& l10n, End end)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0),
      engine_(std::move(engine)),
      l10n_(l10n),
      avatar_("?", 36),
      end_(l10n[k::endSession], [this, end = std::move(end)] {
        // The callback may be empty, and calling an empty std::function would throw.
        if (end) end(engine_);
      }) {
  HomeStyle::install();
  set_name("vx-hosted-session");
  set_margin_top(6);
  set_margin_bottom(6);
  name_.get_style_context()->add_class("vx-hosted-name");
  name_.set_ellipsize(Pango::ELLIPSIZE_END);
  name_.set_xalign(0);
  detail_.get_style_context()->add_class("vx-hosted-meta");
  detail_.set_ellipsize(Pango::ELLIPSIZE_END);
  detail_.set_xalign(0);
  fingerprintCaption_.set_text(l10n[k::sessionFingerprintTitle]);
  fingerprintCaption_.get_style_context()->add_class("vx-hosted-meta");
  fingerprint_.set_name("vx-host-fingerprint");
  fingerprint_.set_selectable(true);
  // Has to follow set_selectable, which makes a label focusable in GTK; this takes it out of the
  // keyboard focus order again.
  fingerprint_.set_can_focus(false);
  fingerprint_.set_xalign(0);
  fingerprint_.get_style_context()->add_class("vx-hosted-name");
  fingerprint_.set_tooltip_text(l10n[k::hostFingerprintHint]);
  fingerprint_.get_accessible()->set_description(l10n[k::sessionFingerprintTitle]);
  fingerprintLine_.set_margin_top(8);
  fingerprintLine_.pack_start(fingerprintCaption_, Gtk::PACK_SHRINK);
  fingerprintLine_.pack_start(fingerprint_, Gtk::PACK_SHRINK);
  nameLine_.pack_start(name_, Gtk::PACK_SHRINK);
  lines_.set_valign(Gtk::ALIGN_CENTER);
  lines_.pack_start(nameLine_, Gtk::PACK_SHRINK);
  lines_.pack_start(detail_, Gtk::PACK_SHRINK);
  head_.pack_start(avatar_, Gtk::PACK_SHRINK);
  head_.pack_start(lines_, Gtk::PACK_EXPAND_WIDGET);
  badgeRow_.set_margin_top(10);
  end_.set_halign(Gtk::ALIGN_START);
  end_.set_margin_top(12);
  pack_start(head_, Gtk::PACK_SHRINK);
  pack_start(fingerprintLine_, Gtk::PACK_SHRINK);
  pack_start(badgeRow_, Gtk::PACK_SHRINK);
  pack_start(end_, Gtk::PACK_SHRINK);
  show_all();
  changes_ = engine_->observe([this] { refresh(); });
  refresh();
}

std::string HostedSessionBlock::displayName(const SessionEngine& engine) {
  return host_texts::displayName(engine.remotePeer());
}

std::vector<std::string> HostedSessionBlock::badgeTexts(const SessionEngine& engine, const L10n& l10n) {
  std::vector<std::string> texts;
  for (const auto& badge : host_texts::rightBadges(l10n, engine.rights())) texts.push_back(badge.text);
  return texts;
}

void HostedSessionBlock::refresh() {
  const auto& peer = engine_->remotePeer();
  std::string initials = peer ? peer->initials : "";
  avatar_.setInitials(initials.empty() ? "?" : initials);
  name_.set_text(displayName(*engine_));
  const std::string platform = peer ? peer->platform : "";
  // The icon is made for one platform, so a different name means a new icon, and an empty name
  // leaves none. The old one leaves the row before it is destroyed.
  if (platform != platformName_ || (!platform_ && !platform.empty())) {
    if (platform_) nameLine_.remove(*platform_);
    platform_.reset();
    platformName_ = platform;
    if (!platform.empty()) {
      platform_ = std::make_unique<VxPlatformIcon>(platform);
      nameLine_.pack_start(*platform_, Gtk::PACK_SHRINK);
    }
  }
  detail_.set_text(host_texts::cardDetails(l10n_, hostedFactsOf(*engine_)));
  if (fingerprint_.get_text() != engine_->fingerprint()) fingerprint_.set_text(engine_->fingerprint());

  auto texts = badgeTexts(*engine_, l10n_);
  // Most changes leave the rights alone, and the badges are then kept. Whatever must be updated on
  // each change belongs above this return.
  if (texts == badgeTexts_) return;
  badgeTexts_ = texts;
  badges_.clear();  // destroying a badge takes it out of the row
  for (const auto& badge : host_texts::rightBadges(l10n_, engine_->rights())) {
    badges_.push_back(std::make_unique<VxBadge>(badge.text, badge.tone));
    badgeRow_.add(*badges_.back());
    // The constructor's show_all runs before the first badge exists, so each badge is shown as it
    // is added.
    badges_.back()->show();
  }
}

}  // namespace vx
