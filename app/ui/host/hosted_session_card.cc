#include "app/ui/host/hosted_session_card.h"

#include "app/l10n/app_localizations.h"
#include "app/l10n/l10n_keys.h"
#include "app/services/session/session_engine.h"
#include "app/ui/common/vx_badge.h"
#include "app/ui/host/host_texts.h"

namespace vx {

namespace k = L10nKey;

namespace {

VxCard::Options cardOptions(const L10n& l10n) {
  VxCard::Options o;
  o.title = l10n[k::hostSessionInProgress];
  o.subtitle = l10n[k::hostSessionSubtitle];
  return o;
}

std::string initialsOf(const SessionEngine& e) {
  const auto& peer = e.remotePeer();
  return peer && !peer->initials.empty() ? peer->initials : "?";
}

}  // namespace

HostedSessionCard::HostedSessionCard(std::vector<std::shared_ptr<SessionEngine>> sessions,
                                     std::shared_ptr<HostSessionActions> actions, const L10n& l10n)
    : VxCard(column_, cardOptions(l10n)) {
  set_name("vx-hosted-session-card");
  for (auto& s : sessions) {
    blocks_.push_back(std::make_unique<Block>(std::move(s), actions, l10n));
    column_.pack_start(*blocks_.back(), Gtk::PACK_SHRINK);
  }
  show_all();
}

HostedSessionCard::~HostedSessionCard() = default;

HostedSessionCard::Block::Block(std::shared_ptr<SessionEngine> engine, std::shared_ptr<HostSessionActions> actions,
                                const L10n& l10n)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0),
      engine_(std::move(engine)),
      actions_(std::move(actions)),
      l10n_(l10n),
      end_(l10n[k::endSession], [this] {
        if (ending_) return;
        ending_ = true;
        spawn(actions_->endSession(engine_), "host session end failed: ");
      }) {
  set_margin_top(6);
  set_margin_bottom(6);
  avatar_ = std::make_unique<VxAvatar>(initialsOf(*engine_), 36);
  name_.set_xalign(0);
  name_.set_ellipsize(Pango::ELLIPSIZE_END);
  name_.get_style_context()->add_class("vx-hosted-name");
  details_.set_xalign(0);
  details_.get_style_context()->add_class("vx-hosted-details");
  nameRow_.pack_start(name_, Gtk::PACK_SHRINK);
  const auto& peer = engine_->remotePeer();
  if (peer && !peer->platform.empty()) {
    platform_ = std::make_unique<VxPlatformIcon>(peer->platform);
    nameRow_.pack_start(*platform_, Gtk::PACK_SHRINK);
  }
  lines_.pack_start(nameRow_, Gtk::PACK_SHRINK);
  lines_.pack_start(details_, Gtk::PACK_SHRINK);
  who_.pack_start(*avatar_, Gtk::PACK_SHRINK);
  who_.pack_start(lines_, Gtk::PACK_EXPAND_WIDGET);
  pack_start(who_, Gtk::PACK_SHRINK);
  badges_.set_selection_mode(Gtk::SELECTION_NONE);
  badges_.set_column_spacing(6);
  badges_.set_row_spacing(6);
  badges_.set_homogeneous(false);
  badges_.set_margin_top(10);
  pack_start(badges_, Gtk::PACK_SHRINK);
  end_.set_margin_top(12);
  end_.set_halign(Gtk::ALIGN_START);
  pack_start(end_, Gtk::PACK_SHRINK);
  show_all();
  changes_ = engine_->observe([this] { refresh(); });
  clock_ = Timer::periodic(std::chrono::seconds(1), [this] { refresh(); });
  refresh();
}

HostedSessionCard::Block::~Block() {
  changes_.cancel();
  clock_.cancel();
}

std::vector<std::string> HostedSessionCard::Block::badgeTexts() const { return badgeTexts_; }

void HostedSessionCard::Block::refresh() {
  const auto& e = *engine_;
  const HostedFacts f{e.remotePeer(), e.phase(), e.rights(), e.elapsed()};
  const std::string name = host_texts::displayName(f.peer);
  if (name_.get_text() != name) name_.set_text(name);
  const std::string details = host_texts::cardDetails(l10n_, f);
  if (details_.get_text() != details) details_.set_text(details);
  std::vector<std::string> texts;
  const auto badges = host_texts::rightBadges(l10n_, f.rights);
  for (const auto& b : badges) texts.push_back(b.text);
  if (texts == badgeTexts_) return;
  badgeTexts_ = texts;
  for (auto& w : badgeWidgets_) badges_.remove(*w->get_parent());
  badgeWidgets_.clear();
  for (const auto& b : badges) {
    auto badge = std::make_unique<VxBadge>(b.text, b.tone);
    badges_.add(*badge);
    badge->show();
    badgeWidgets_.push_back(std::move(badge));
  }
}

}  // namespace vx
