// SPDX-License-Identifier: GPL-3.0-or-later
// StatsOverlay: a small box over the remote view with the video size and
// frame rate, the bit rate and codec, "End-to-end encrypted" and the
// session's duration; it redraws on every change of the engine and takes
// no pointer input. lines() gives its words, tested alone. Main thread.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <array>
#include <chrono>
#include <memory>
#include <string>

#include "base/stream.h"
#include "protocol/stats/session_stats.h"

namespace vx {

class L10n;
class SessionEngine;

class StatsOverlay : public Gtk::Box {
 public:
  static std::array<std::string, 4> lines(const L10n& l10n, const SessionStats& stats,
                                          std::chrono::microseconds elapsed);

  StatsOverlay(std::shared_ptr<SessionEngine> engine, const L10n& l10n);
  ~StatsOverlay() override;
  const std::array<Gtk::Label, 4>& labels() const { return labels_; }

 private:
  void refresh();

  std::shared_ptr<SessionEngine> engine_;
  const L10n& l10n_;
  std::array<Gtk::Label, 4> labels_;
  Subscription changes_;
};

}  // namespace vx
