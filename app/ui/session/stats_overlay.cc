// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/session/stats_overlay.h"

#include <cstdio>

#include "app/l10n/app_localizations.h"
#include "app/l10n/l10n_keys.h"
#include "app/services/session/session_engine.h"
#include "app/ui/util/formatters.h"

namespace vx {

namespace k = L10nKey;

std::array<std::string, 4> StatsOverlay::lines(const L10n& l10n, const SessionStats& s,
                                               std::chrono::microseconds elapsed) {
  char rate[32];
  // Kilobits become megabits with one decimal: 2540 kbps gives "2.5". An empty codec name is shown
  // as "..." below.
  std::snprintf(rate, sizeof rate, "%.1f", s.kbps / 1000.0);
  return {std::to_string(s.width) + " x " + std::to_string(s.height) + ", " + std::to_string(s.fps) + l10n[k::statsFps],
          std::string(rate) + l10n[k::statsMbits] + (s.codec.empty() ? std::string("...") : s.codec),
          l10n[k::sessionEncrypted], durationLabel(elapsed)};
}

StatsOverlay::StatsOverlay(std::shared_ptr<SessionEngine> engine, const L10n& l10n)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 1), engine_(std::move(engine)), l10n_(l10n) {
  set_name("vx-stats-overlay");
  get_style_context()->add_class("vx-stats-overlay");
  for (auto& label : labels_) {
    label.set_xalign(0);
    pack_start(label, Gtk::PACK_SHRINK);
  }
  show_all();
  changes_ = engine_->observe([this] { refresh(); });
  refresh();
}

// The observer captures this, so it is cancelled before the labels go away.
StatsOverlay::~StatsOverlay() { changes_.cancel(); }

void StatsOverlay::refresh() {
  const auto texts = lines(l10n_, engine_->stats(), engine_->elapsed());
  // Unchanged labels are left alone, which spares GTK a needless layout.
  for (std::size_t i = 0; i < texts.size(); ++i)
    if (labels_[i].get_text() != texts[i]) labels_[i].set_text(texts[i]);
}

}  // namespace vx
