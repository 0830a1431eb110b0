// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/settings/background_card.h"

#include "app/l10n/l10n_keys.h"
#include "app/state/app_controller.h"

namespace vx {

namespace k = L10nKey;

// Shows five switches, four of which write their setting directly. The fifth runs
// setLaunchAtLogin, which waits for the shell before it stores anything. refresh brings the stored
// values back into the switches, and launching_ tells it to leave the fifth alone while that
// change is under way.
BackgroundCard::BackgroundCard(const SettingsContext& context)
    : SettingsCard(context),
      background_("", context.writes(&AppSettings::runInBackground)),
      floating_("", context.writes(&AppSettings::floatingSessionTools)),
      stats_("", context.writes(&AppSettings::showSessionStats)),
      mini_("", context.writes(&AppSettings::miniWhenHosted)),
      launch_("", [this](bool on) { spawn(setLaunchAtLogin(on), "launch at login failed: "); }),
      card_(body_, VxCard::Options{.title = context.l10n()[k::backgroundAndStartup]}) {
  set_name("vx-background-card");
  for (auto* row : {&background_, &floating_, &stats_, &mini_, &launch_}) body_.pack_start(*row, false, false);
  pack_start(card_, false, false);
  show_all();
}

Task<void> BackgroundCard::setLaunchAtLogin(bool on) {
  // The card can be destroyed during an await, so the token is taken before the first one and
  // checked before members are used again. The controller is held separately for the same reason.
  const WeakToken alive = lifetime_.token();
  auto controller = ctx_.controllerPtr();
  launching_ = true;
  bool failed = false;
  try {
    co_await controller->appShell()->setLaunchAtLogin(on);
  } catch (const std::exception&) {
    failed = true;
  }
  if (failed) {
    // The entry did not change: neither does the setting.
    if (!alive.alive()) co_return;
    // Cleared before refresh, which would otherwise skip the switch: with false stored, a failed
    // switch-on then goes back to off.
    launching_ = false;
    ctx_.snack(ctx_.l10n()[k::somethingWentWrong]);
    refresh();
    co_return;
  }
  // Runs even if the card is gone, since the shell has made its change and the setting must
  // follow. The settings are read after the await, so other settings changed meanwhile are kept.
  AppSettings next = controller->settings().copyWith([on](AppSettings& s) { s.launchAtLogin = on; });
  co_await controller->updateSettings(std::move(next));
  // Held until the setting is stored; a refresh before that would flip the switch back to the old
  // value.
  if (alive.alive()) launching_ = false;
}

void BackgroundCard::refresh() {
  const L10n& l10n = ctx_.l10n();
  const AppSettings& s = ctx_.controller().settings();
  card_.setTitle(l10n[k::backgroundAndStartup]);
  refreshSwitches(
      {{&background_, k::runInBackground, k::runInBackgroundSubtitle, &AppSettings::runInBackground},
       {&floating_, k::floatingSessionTools, k::floatingSessionToolsSubtitle, &AppSettings::floatingSessionTools},
       {&stats_, k::showSessionStats, k::showSessionStatsSubtitle, &AppSettings::showSessionStats},
       {&mini_, k::miniWhenHosted, k::miniWhenHostedSubtitle, &AppSettings::miniWhenHosted}},
      l10n, s);
  launch_.setTitle(l10n[k::launchAtLogin]);
  // While the shell works on it, the switch keeps the user's choice.
  if (!launching_) launch_.setActive(s.launchAtLogin);
}

}  // namespace vx
