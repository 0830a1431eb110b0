// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/l10n/app_localizations.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "app/l10n/app_localizations_en.h"
#include "app/l10n/app_localizations_fr.h"

namespace vx {

// The reference points into the table that texts() returns, so no string is copied on a hit.
const std::string& L10n::text(std::string_view key) const {
  const auto& t = texts();
  // Table orders with std::less<>, so find() compares the view directly and needs no temporary
  // std::string.
  auto it = t.find(key);
  if (it == t.end()) throw std::out_of_range("no text for key " + std::string(key));
  return it->second;
}

std::string languageCode(std::string_view locale) {
  // Without a separator this is npos, and substr() then keeps the whole string: "fr" stays "fr",
  // while "FR-ca" is cut to "FR" and lowered to "fr".
  const auto end = locale.find_first_of("_-.@");
  std::string code(locale.substr(0, end));
  // The unsigned char parameter matters because tolower() is undefined for negative values other
  // than EOF.
  std::transform(code.begin(), code.end(), code.begin(), [](unsigned char c) { return std::tolower(c); });
  static const std::pair<std::string_view, std::string_view> kDeprecated[] = {
      {"iw", "he"}, {"in", "id"}, {"ji", "yi"}, {"no", "nb"}, {"tl", "fil"}, {"mo", "ro"}};
  for (const auto& [old, current] : kDeprecated) {
    if (code == old) return std::string(current);
  }
  return code;
}

bool L10n::isSupported(std::string_view locale) {
  const auto code = languageCode(locale);
  return code == "en" || code == "fr";
}

const L10n& lookupL10n(std::string_view locale) {
  const auto code = languageCode(locale);
  if (code == "en") return L10nEn::instance();
  if (code == "fr") return L10nFr::instance();
  throw std::invalid_argument("unsupported locale \"" + std::string(locale) + "\"");
}

const L10n& L10n::forLocale(std::string_view locale) {
  // Testing first keeps the throw in lookupL10n() out of reach: "de" gives English here.
  return isSupported(locale) ? lookupL10n(locale) : L10nEn::instance();
}

}  // namespace vx
