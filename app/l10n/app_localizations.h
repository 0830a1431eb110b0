// SPDX-License-Identifier: GPL-3.0-or-later
// L10n: the interface through which screens obtain their texts, one
// implementation per supported language (L10nEn, L10nFr). Plain texts are
// looked up by key (l10n_keys.h); the texts that take a parameter are
// functions. The instances are immutable singletons; any thread.
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace vx {

class L10n {
 public:
  using Table = std::map<std::string, std::string, std::less<>>;

  virtual ~L10n() = default;

  // "en" or "fr".
  virtual std::string_view localeName() const = 0;
  // Every plain text of the language, by key.
  virtual const Table& texts() const = 0;
  // The text under key; throws std::out_of_range naming the key when the
  // language has no such text.
  const std::string& text(std::string_view key) const;
  const std::string& operator[](std::string_view key) const { return text(key); }

  // Tray texts with a parameter.
  virtual std::string trayPassword(std::string_view password) const = 0;
  virtual std::string traySessions(long long count) const = 0;
  virtual std::string trayControlledBy(std::string_view name) const = 0;

  // Home screen: "<n> devices, <m> online" and the invitation text.
  virtual std::string devicesSummary(long long devices, long long online) const = 0;
  virtual std::string invitationText(std::string_view link, std::string_view groupedId,
                                     std::string_view password) const = 0;

  // Request dialog: the notice for a second visitor while someone controls
  // the device, and the countdown.
  virtual std::string observerNotice(std::string_view name) const = 0;
  virtual std::string requestExpiresIn(long long seconds) const = 0;

  // Security settings: the running lock-out after failed passwords. `who`
  // names the device that failed, `until` is a local clock time ("14:05"),
  // `everybody` whether every requester is refused or only that device.
  virtual std::string lockNotice(std::string_view who, long long failures, std::string_view until,
                                 bool everybody) const = 0;

  // The language of a locale setting, falling back to English for anything
  // but a French locale ("fr", "fr_FR", "fr-CA"): never fails.
  static const L10n& forLocale(std::string_view locale);
  // True when the language code of the locale, after replacing deprecated
  // codes by their current ones, is "en" or "fr".
  static bool isSupported(std::string_view locale);
};

// The language code of a locale ("fr_FR.UTF-8" -> "fr"), lower-case, with
// deprecated codes replaced ("iw" -> "he", "in" -> "id", "ji" -> "yi",
// "no" -> "nb", "tl" -> "fil", "mo" -> "ro").
std::string languageCode(std::string_view locale);

// L10nEn for "en", L10nFr for "fr" (by language code); throws
// std::invalid_argument naming the locale for anything else.
const L10n& lookupL10n(std::string_view locale);

}  // namespace vx
