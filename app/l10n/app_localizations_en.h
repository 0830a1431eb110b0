// SPDX-License-Identifier: GPL-3.0-or-later
// L10nEn: the English texts of the application. Immutable singleton; any
// thread.
#pragma once

#include "app/l10n/app_localizations.h"

namespace vx {

// Supplies the English side of L10n: the base class does the key lookup in text() on the table
// returned by texts(), while the overrides build the texts that need a value. forLocale() and
// lookupL10n() hand out this object through instance() as a const L10n&.
class L10nEn final : public L10n {
 public:
  static const L10nEn& instance();

  std::string_view localeName() const override { return "en"; }
  const Table& texts() const override;
  std::string trayPassword(std::string_view password) const override;
  std::string traySessions(long long count) const override;
  std::string trayControlledBy(std::string_view name) const override;
  std::string devicesSummary(long long devices, long long online) const override;
  std::string invitationText(std::string_view link, std::string_view groupedId,
                             std::string_view password) const override;
  std::string observerNotice(std::string_view name) const override;
  std::string requestExpiresIn(long long seconds) const override;
  std::string lockNotice(std::string_view who, long long failures, std::string_view until,
                         bool everybody) const override;

 private:
  // Private, so outside code cannot default-construct a second object and goes through instance().
  L10nEn() = default;
};

}  // namespace vx
