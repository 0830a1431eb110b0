/*
 * Lays out one row, a stretching label naming the peer and an End button, with both texts taken
 * from l10n once, in the constructor.
 */
#include "app/ui/shell/host_banner_strip.h"

#include "app/l10n/app_localizations.h"
#include "app/l10n/l10n_keys.h"
#include "app/services/session/session_engine.h"
#include "app/ui/shell/shell_sessions.h"

namespace vx {

HostBannerStrip::HostBannerStrip(std::shared_ptr<SessionEngine> engine, const L10n& l10n)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8),
      engine_(std::move(engine)),
      end_(l10n[L10nKey::endSession], [weak = std::weak_ptr<SessionEngine>(engine_)] {
        // The handler holds a weak reference and not the strip, so the button does not prolong the
        // engine's life; once the engine is gone, a click does nothing.
        if (auto e = weak.lock()) spawn(e->end("ended_by_host"), "session end failed: ");
      }, true) {
  get_style_context()->add_class("vx-host-banner");
  text_.set_text(l10n.trayControlledBy(ShellSessions::label(*engine_)));
  text_.set_xalign(0);
  text_.set_ellipsize(Pango::ELLIPSIZE_END);
  text_.set_margin_start(16);
  end_.set_margin_end(12);
  end_.set_margin_top(6);
  end_.set_margin_bottom(6);
  pack_start(text_, Gtk::PACK_EXPAND_WIDGET);
  pack_end(end_, Gtk::PACK_SHRINK);
  show_all();
}

}  // namespace vx
