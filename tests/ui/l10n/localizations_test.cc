// SPDX-License-Identifier: GPL-3.0-or-later
// The two languages: the same keys, no empty text, the parametrised tray
// texts, the choice of language from a locale setting, and the observable
// current language.
#include <gtest/gtest.h>

#include <set>
#include <stdexcept>

#include "app/l10n/app_localizations.h"
#include "app/l10n/app_localizations_en.h"
#include "app/l10n/app_localizations_fr.h"
#include "app/l10n/l10n_keys.h"
#include "app/l10n/locale_state.h"

namespace vx {
namespace {

// Checks the English and French text tables against the declared key list, then the texts with
// parameters, the matching of locale names and the change notifications of LocaleState. The key
// list is the reference: keysOf() reduces a table to its keys so that it can be compared as a set.
// Locale names are resolved in two ways, forLocale falling back to English where lookupL10n
// throws. LocaleState is expected to notify by the language that results, not by the string it was
// given.
std::set<std::string> keysOf(const L10n& l) {
  std::set<std::string> keys;
  for (const auto& [k, v] : l.texts()) keys.insert(k);
  return keys;
}

TEST(Localizations, BothLanguagesHoldExactlyTheDeclaredKeys) {
  std::set<std::string> declared;
  // insert reports false in second for a key already there; without this check the set would
  // silently swallow a duplicate.
  for (auto k : L10nKey::all) EXPECT_TRUE(declared.insert(std::string(k)).second) << "duplicate key " << k;
  // Set equality fails both for a declared key without a text and for a text whose key is not
  // declared.
  EXPECT_EQ(keysOf(L10nEn::instance()), declared);
  EXPECT_EQ(keysOf(L10nFr::instance()), declared);
}

TEST(Localizations, NoTextIsEmptyAndEveryKeyResolves) {
  // The casts give both pointers one type, which the braced list needs for the loop to deduce its
  // element type.
  for (const L10n* l : {static_cast<const L10n*>(&L10nEn::instance()), static_cast<const L10n*>(&L10nFr::instance())}) {
    for (auto k : L10nKey::all) EXPECT_FALSE(l->text(k).empty()) << l->localeName() << " " << k;
  }
  // An unknown key is an error for the caller, not an empty text.
  EXPECT_THROW(L10nEn::instance().text("noSuchKey"), std::out_of_range);
}

TEST(Localizations, QuotesTheScreenTextsExactly) {
  struct Case {
    std::string_view key;
    const char* en;
    const char* fr;
  };
  const Case cases[] = {
      {L10nKey::historyTitle, "History", "Historique"},
      {L10nKey::historyClear, "Clear history", "Effacer l'historique"},
      {L10nKey::historyEmpty, "No session yet.", "Aucune session pour le moment."},
      {L10nKey::historyIncoming, "Incoming", "Entrante"},
      {L10nKey::historyOutgoing, "Outgoing", "Sortante"},
      {L10nKey::historyViaRelay, "Via relay", "Via relais"},
      {L10nKey::historyDirect, "Direct", "En direct"},
      {L10nKey::navAddressBook, "Address book", "Carnet d'adresses"},
      {L10nKey::navSettings, "Settings", "Paramètres"},
      {L10nKey::statusIncomingDisabled, "Incoming access disabled", "Accès entrant désactivé"},
      {L10nKey::statusOffline, "Offline, retrying", "Hors ligne, nouvelle tentative"},
      {L10nKey::trayRenew, "Renew the password", "Renouveler le mot de passe"},
      {L10nKey::trayQuit, "Quit Vexel", "Quitter Vexel"},
      {L10nKey::copied, "Copied", "Copié"},
      {L10nKey::sessionInProgress, "Session in progress", "Contrôle en cours"},
      {L10nKey::remotePasswordHint, "Ask the person for the 6 characters shown on their screen.",
       "Demandez à la personne les 6 caractères affichés sur son écran."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(L10nEn::instance()[c.key], c.en);
    EXPECT_EQ(L10nFr::instance()[c.key], c.fr);
  }
}

TEST(Localizations, TrayTextsTakeTheirParameter) {
  const L10n& en = L10nEn::instance();
  const L10n& fr = L10nFr::instance();
  EXPECT_EQ(en.trayPassword("k3x9qa"), "Password k3x9qa");
  EXPECT_EQ(fr.trayPassword("k3x9qa"), "Mot de passe k3x9qa");
  // The "(s)" is fixed text: it stays the same for 2 here and for 1 in the French line below.
  EXPECT_EQ(en.traySessions(2), "2 active session(s)");
  EXPECT_EQ(fr.traySessions(1), "1 session(s) en cours");
  EXPECT_EQ(en.trayControlledBy("Front desk"), "Controlled by Front desk");
  EXPECT_EQ(fr.trayControlledBy("123 456 782"), "Contrôlé par 123 456 782");
  // An empty parameter leaves the label and its trailing space in place.
  EXPECT_EQ(en.trayPassword(""), "Password ");
}

TEST(Localizations, HomeTextsTakeTheirParameters) {
  const L10n& en = L10nEn::instance();
  const L10n& fr = L10nFr::instance();
  // The first number is the total and the second the devices online. The French line keeps the
  // plural "appareils" for 0.
  EXPECT_EQ(en.devicesSummary(3, 1), "3 devices, 1 online");
  EXPECT_EQ(fr.devicesSummary(0, 0), "0 appareils, 0 en ligne");
  EXPECT_EQ(en.invitationText("vexel://123456782", "123 456 782", "k3x9qa"),
            "Connect to my device with Vexel: vexel://123456782 (ID 123 456 782, password k3x9qa)");
  EXPECT_EQ(fr.invitationText("vexel://123456782", "123 456 782", "k3x9qa"),
            "Connectez-vous à mon appareil avec Vexel : vexel://123456782 (ID 123 456 782, mot de passe k3x9qa)");
}

TEST(Localizations, ChoosesTheLanguageOfALocale) {
  struct Case {
    const char* locale;
    bool supported;
    const char* chosen;  // forLocale
  };
  // Only the language part counts, in either letter case: "fr_FR.UTF-8" and "fr-CA" both give
  // "fr", and "EN" gives "en". It must match as a whole, so "french" is not cut down to "fr" and
  // ends up as English.
  const Case cases[] = {
      {"fr", true, "fr"},  {"en", true, "en"}, {"fr_FR.UTF-8", true, "fr"}, {"fr-CA", true, "fr"},   {"EN", true, "en"},
      {"de", false, "en"}, {"", false, "en"},  {"iw", false, "en"},         {"french", false, "en"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(L10n::isSupported(c.locale), c.supported) << c.locale;
    EXPECT_EQ(L10n::forLocale(c.locale).localeName(), c.chosen) << c.locale;
    if (c.supported) {
      EXPECT_EQ(lookupL10n(c.locale).localeName(), c.chosen);
    } else {
      EXPECT_THROW(lookupL10n(c.locale), std::invalid_argument) << c.locale;
    }
  }
  // The old codes "iw" and "in" become today's "he" and "id", and the region in "in_ID" is
  // dropped. A known code need not be a supported one: "iw" is refused in the table above.
  EXPECT_EQ(languageCode("iw"), "he");
  EXPECT_EQ(languageCode("in_ID"), "id");
  try {
    lookupL10n("de");
  } catch (const std::invalid_argument& e) {
    // The message has to name the rejected locale. That "de" throws at all is already asserted in
    // the loop above.
    EXPECT_NE(std::string(e.what()).find("de"), std::string::npos);
  }
}

TEST(LocaleState, NotifiesOnceWhenTheLanguageChangesAndNotOtherwise) {
  LocaleState state("fr");
  int notified = 0;
  auto sub = state.observe([&] { ++notified; });
  EXPECT_EQ(state.l10n().localeName(), "fr");
  // Setting the current locale again is not a change, so the count stays at 0.
  state.setLocale("fr");
  EXPECT_EQ(notified, 0);
  state.setLocale("en");
  EXPECT_EQ(notified, 1);
  EXPECT_EQ(state.l10n().localeName(), "en");
  state.setLocale("de");  // still English
  EXPECT_EQ(notified, 1);
  // The requested locale is kept as given even though its texts fall back to English; locale() and
  // l10n().localeName() can therefore differ.
  EXPECT_EQ(state.locale(), "de");
  // From "de", shown in English, to French is a real change of language, so the count goes from 1
  // to 2.
  state.setLocale("fr");
  EXPECT_EQ(notified, 2);
  EXPECT_EQ(state.l10n()[L10nKey::navHome], "Accueil");
}

}  // namespace
}  // namespace vx
