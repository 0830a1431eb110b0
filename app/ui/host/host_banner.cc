// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/host/host_banner.h"

#include <glibmm/main.h>

#include "app/l10n/app_localizations.h"
#include "app/l10n/l10n_keys.h"
#include "app/services/session/session_engine.h"
#include "app/theme/vx_presentation.h"
#include "app/ui/host/host_texts.h"
#include "app/ui/host/hosted_facts_of.h"
#include "app/ui/session/chat_panel.h"
#include "app/ui/util/formatters.h"
#include "base/scheduler.h"

namespace vx {

HostBanner::HostBanner(std::shared_ptr<SessionEngine> engine, std::shared_ptr<HostSessionActions> actions,
                       const L10n& l10n)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0),
      engine_(std::move(engine)),
      actions_(std::move(actions)),
      l10n_(l10n),
      chat_(engine_, l10n),
      stop_(l10n[L10nKey::hostStop]) {
  set_name("vx-host-banner");
  get_style_context()->add_class("vx-host-banner");
  message_.set_xalign(0);
  message_.set_ellipsize(Pango::ELLIPSIZE_END);
  message_.get_style_context()->add_class("vx-host-banner-text");
  elapsed_.get_style_context()->add_class("vx-host-banner-time");
  fingerprintCaption_.set_text(l10n[L10nKey::sessionFingerprintTitle]);
  fingerprintCaption_.get_style_context()->add_class("vx-host-banner-time");
  fingerprintCaption_.set_margin_end(6);
  fingerprint_.set_name("vx-host-fingerprint");
  fingerprint_.set_selectable(true);
  fingerprint_.set_can_focus(false);
  fingerprint_.get_style_context()->add_class("vx-host-banner-time");
  fingerprint_.set_tooltip_text(l10n[L10nKey::hostFingerprintHint]);
  fingerprint_.get_accessible()->set_description(l10n[L10nKey::sessionFingerprintTitle]);
  fingerprint_.set_margin_end(12);
  chat_.set_margin_end(6);
  chat_.signal_clicked().connect([this] {
    if (chatPopover_.get_visible())
      chatPopover_.popdown();
    else
      openChat();
  });
  chatPopover_.set_relative_to(chat_);
  chatPopover_.set_position(Gtk::POS_BOTTOM);
  // Not modal: Stop and the pages stay one click away with the chat open.
  chatPopover_.set_modal(false);
  stop_.get_style_context()->add_class("vx-white-button");
  stop_.set_valign(Gtk::ALIGN_CENTER);
  stop_.signal_clicked().connect([this] {
    if (stopping_) return;
    stopping_ = true;
    spawn(actions_->endSession(engine_), "host session end failed: ");
  });
  eye_.set_margin_end(8);
  recordDot_.set_margin_end(6);
  recordDot_.set_tooltip_text(l10n[L10nKey::hostRecordingOn]);
  elapsed_.set_margin_end(10);
  pack_start(eye_, Gtk::PACK_SHRINK);
  pack_start(message_, Gtk::PACK_EXPAND_WIDGET);
  pack_start(recordDot_, Gtk::PACK_SHRINK);
  pack_start(fingerprintCaption_, Gtk::PACK_SHRINK);
  pack_start(fingerprint_, Gtk::PACK_SHRINK);
  pack_start(elapsed_, Gtk::PACK_SHRINK);
  pack_start(chat_, Gtk::PACK_SHRINK);
  pack_start(stop_, Gtk::PACK_SHRINK);
  show_all();
  recordDot_.set_no_show_all(true);
  changes_ = engine_->observe([this] {
    // Messages that arrive while the chat is open are read as they come.
    if (chatPopover_.get_visible() && engine_->unreadChat() > 0) engine_->markChatRead();
    refresh();
  });
  events_ = engine_->events().listen([this](SessionEvent event) { onEvent(event); });
  clock_ = Timer::periodic(std::chrono::seconds(1), [this] { refresh(); });
  refresh();
  if (actions_->takeChatWish(*engine_)) {
    // The popover needs the banner laid out in its window first: once
    // mapped, after the toolkit's layout (an idle below its priority).
    auto alive = lifetime_.token();
    signal_map().connect([this, alive] {
      Glib::signal_idle().connect_once([this, alive] {
        if (alive.alive() && !chatPanel_) openChat();
      });
    });
  }
}

void HostBanner::openChat() {
  if (!chatPanel_) {
    chatPanel_ = std::make_unique<ChatPanel>(engine_, l10n_);
    chatPanel_->set_size_request(kChatWidth, kChatHeight);
    chatPopover_.add(*chatPanel_);
  }
  chatPopover_.popup();
  chatPanel_->input().grab_focus();
  engine_->markChatRead();
}

HostBanner::~HostBanner() {
  changes_.cancel();
  events_.cancel();
  clock_.cancel();
}

void HostBanner::refresh() {
  const auto f = hostedFactsOf(*engine_);
  const std::string text = host_texts::banner(l10n_, f);
  if (message_.get_text() != text) message_.set_text(text);
  const std::string time = durationLabel(f.elapsed);
  if (elapsed_.get_text() != time) elapsed_.set_text(time);
  const std::string& code = engine_->fingerprint();
  if (fingerprint_.get_text() != code) fingerprint_.set_text(code);
  recordDot_.set_visible(engine_->remoteRecording());
}

void HostBanner::onEvent(SessionEvent event) {
  if (event != SessionEvent::recordingOn && event != SessionEvent::recordingOff) return;
  auto* window = dynamic_cast<Gtk::Window*>(get_toplevel());
  if (!window || !get_mapped()) return;
  showVxSnack(*window,
              l10n_[event == SessionEvent::recordingOn ? L10nKey::hostRecordingOn : L10nKey::hostRecordingOff]);
}

}  // namespace vx
