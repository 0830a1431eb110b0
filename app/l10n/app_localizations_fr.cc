/*
 * Holds the French wording behind the same interface as the English one, so a screen can switch
 * language without changing its calls. Plain texts come from a table filled on first use and
 * looked up by key through the base class; sentences with a value are assembled by functions with
 * the same parameters as their English counterparts. Nothing falls back to English when a French
 * entry is absent: the lookup in the base class throws instead. A new plain text or sentence
 * therefore has to be written here as well as in English.
 */
#include "app/l10n/app_localizations_fr.h"

#include "app/l10n/l10n_keys.h"

namespace vx {

// Creates the object on first use, under the language's guarantee that only one thread runs the
// initialisation. It is independent of the English instance, so a process that asks for just one
// language builds just that one.
const L10nFr& L10nFr::instance() {
  static const L10nFr fr;
  return fr;
}

// The caller gets a reference, not a copy, so looking up many texts while drawing a screen does
// not duplicate the map. The reference holds until static destruction at exit.
const L10n::Table& L10nFr::texts() const {
  namespace k = L10nKey;
  // Accented letters sit directly in the literals, so this source must be saved and compiled as
  // UTF-8. Sizes are then in bytes, not letters: "Thème" has 5 letters but size() returns 6, so
  // cutting a text at a byte position can split a letter. Some entries, such as "Sessions",
  // "Audio" and " min", equal the English ones because the words are the same. Two keys with one
  // English text may differ here: sessionInProgress is "Contrôle en cours", hostedTitle is
  // "Session en cours".
  static const Table table = {
      {std::string(k::appTitle), "Vexel"},
      {std::string(k::navHome), "Accueil"},
      {std::string(k::navAddressBook), "Carnet d'adresses"},
      {std::string(k::navHistory), "Historique"},
      {std::string(k::navSettings), "Paramètres"},
      {std::string(k::sessionsHeading), "Sessions"},
      {std::string(k::versionPrefix), "Version "},
      {std::string(k::statusIncomingDisabled), "Accès entrant désactivé"},
      {std::string(k::statusReady), "Prêt à recevoir des connexions"},
      {std::string(k::statusConnecting), "Connexion à la signalisation"},
      {std::string(k::statusOffline), "Hors ligne, nouvelle tentative"},
      {std::string(k::trayOpen), "Ouvrir Vexel"},
      {std::string(k::trayCopyId), "Copier mon ID"},
      {std::string(k::trayRenew), "Renouveler le mot de passe"},
      {std::string(k::trayAcceptIncoming), "Accepter les connexions entrantes"},
      {std::string(k::trayEndAll), "Terminer toutes les sessions"},
      {std::string(k::traySettings), "Paramètres"},
      {std::string(k::trayQuit), "Quitter Vexel"},
      {std::string(k::historyTitle), "Historique"},
      {std::string(k::historyClear), "Effacer l'historique"},
      {std::string(k::historyEmpty), "Aucune session pour le moment."},
      {std::string(k::historyIncoming), "Entrante"},
      {std::string(k::historyOutgoing), "Sortante"},
      {std::string(k::historyViaRelay), "Via relais"},
      {std::string(k::historyDirect), "En direct"},
      {std::string(k::minutesSuffix), " min"},
      {std::string(k::dateNever), "jamais"},
      {std::string(k::dateJustNow), "à l'instant"},
      {std::string(k::dismiss), "Ignorer"},
      {std::string(k::close), "Fermer"},
      {std::string(k::homeThisDevice), "Cet appareil"},
      {std::string(k::homeThisDeviceSubtitle), "Communiquez cet ID à la personne qui doit vous aider."},
      {std::string(k::copy), "Copier"},
      {std::string(k::copied), "Copié"},
      {std::string(k::homeSessionPassword), "Mot de passe de session"},
      {std::string(k::shareInvitation), "Partager l'invitation"},
      {std::string(k::renew), "Renouveler"},
      {std::string(k::permissionsAssistant), "Assistant de permissions"},
      {std::string(k::toGrant), "À accorder"},
      {std::string(k::controlDevice), "Contrôler un appareil"},
      {std::string(k::controlDeviceSubtitle), "Saisissez l'ID Vexel de l'appareil distant."},
      {std::string(k::connect), "Se connecter"},
      {std::string(k::transferFilesOnly), "Transférer des fichiers seulement"},
      {std::string(k::viewOnly), "Afficher seulement"},
      {std::string(k::idDoesNotExist), "Cet ID n'existe pas."},
      {std::string(k::noDeviceSaved), "Aucun appareil enregistré. Ajoutez un ID pour le retrouver ici."},
      {std::string(k::sessionInProgress), "Contrôle en cours"},
      {std::string(k::offline), "Hors ligne"},
      {std::string(k::resume), "Reprendre"},
      {std::string(k::idIsOwn), "Cet ID est celui de cet appareil."},
      {std::string(k::remoteDevicePassword), "Mot de passe de l'appareil distant"},
      {std::string(k::remotePasswordHint), "Demandez à la personne les 6 caractères affichés sur son écran."},
      {std::string(k::rememberPassword), "Mémoriser le mot de passe"},
      {std::string(k::rememberPasswordNote), "Enregistré sur cet appareil uniquement. Utile avec le mot de passe permanent."},
      {std::string(k::somethingWentWrong), "Une erreur est survenue."},
      {std::string(k::incomingTitle), "Demande de connexion"},
      {std::string(k::incomingSubtitle), "Quelqu'un souhaite contrôler cet appareil."},
      {std::string(k::idPrefix), "ID "},
      {std::string(k::refuse), "Refuser"},
      {std::string(k::accept), "Accepter"},
      {std::string(k::endSession), "Terminer la session"},
      {std::string(k::language), "Langue"},
      {std::string(k::theme), "Thème"},
      {std::string(k::themeSystem), "Système"},
      {std::string(k::themeLight), "Clair"},
      {std::string(k::themeDark), "Sombre"},
      {std::string(k::profile), "Profil"},
      {std::string(k::security), "Sécurité"},
      {std::string(k::acceptIncomingSwitch), "Accepter les connexions entrantes"},
      {std::string(k::homeAddressBook), "Carnet d'adresses"},
      {std::string(k::linkDeviceTitle), "Lier cet appareil à votre compte ?"},
      {std::string(k::linkDeviceBody), "Le lien que vous avez ouvert demande d'ajouter cet appareil à votre compte Vexel. Ne confirmez que s'il vous appartient ou si vous en avez la charge."},
      {std::string(k::linkDeviceConfirm), "Lier à mon compte"},
      {std::string(k::linkDeviceCancel), "Pas maintenant"},
      {std::string(k::incomingInAddressBook), "dans votre carnet d'adresses"},
      {std::string(k::badgeKnown), "Connue"},
      {std::string(k::badgeUnknown), "Inconnue"},
      {std::string(k::incomingWarning), "Ne donnez jamais l'accès à une personne qui prétend appeler de votre banque, d'un service technique ou d'une administration. Vexel ne vous contactera jamais."},
      {std::string(k::allowControl), "Autoriser le contrôle du clavier et de l'écran"},
      {std::string(k::allowFiles), "Autoriser le transfert de fichiers"},
      {std::string(k::allowRecording), "Autoriser l'enregistrement de la session"},
      {std::string(k::hostedTitle), "Session en cours"},
      {std::string(k::hostedSubtitle), "Cet appareil est contrôlé à distance."},
      {std::string(k::hostConnecting), "Connexion"},
      {std::string(k::badgeViewing), "Observation"},
      {std::string(k::rightControl), "Contrôle"},
      {std::string(k::rightFiles), "Fichiers"},
      {std::string(k::rightClipboard), "Presse-papiers"},
      {std::string(k::rightAudio), "Audio"},
      {std::string(k::rightRecording), "Enregistrement"},
  };
  return table;
}

// The password follows the label without a colon or quotes, exactly as passed in, so any grouping
// of its characters has to be done beforehand.
std::string L10nFr::trayPassword(std::string_view password) const {
  return "Mot de passe " + std::string(password);
}
// The "(s)" covers singular and plural, so no rule for French plurals is needed: 0 and 1, which
// both take the singular in French, read as "0 session(s) en cours" and "1 session(s) en cours".
std::string L10nFr::traySessions(long long count) const { return std::to_string(count) + " session(s) en cours"; }
// "Contrôlé" is masculine because it refers to the device ("appareil"), not to the person named,
// so it does not vary with the name.
std::string L10nFr::trayControlledBy(std::string_view name) const { return "Contrôlé par " + std::string(name); }

// The arguments keep the English order, total first: 5 and 2 give "5 appareils, 2 en ligne".
// Swapping them compiles without complaint, since both are long long.
std::string L10nFr::devicesSummary(long long devices, long long online) const {
  return std::to_string(devices) + " appareils, " + std::to_string(online) + " en ligne";
}

// All three parameters are string_view, so a mixed-up order would compile and put the password
// where the link belongs; callers must keep link, ID, password.
std::string L10nFr::invitationText(std::string_view link, std::string_view groupedId,
                                   std::string_view password) const {
  // French puts a space before the colon, so "Vexel : " is intended. It is an ordinary space,
  // which allows a line break in front of the colon.
  return "Connectez-vous à mon appareil avec Vexel : " + std::string(link) + " (ID " + std::string(groupedId) +
         ", mot de passe " + std::string(password) + ")";
}

// The name comes after the first full stop and is the subject of "pourra", which has the same form
// for a man or a woman.
std::string L10nFr::observerNotice(std::string_view name) const {
  return "Cet appareil est déjà contrôlé. " + std::string(name) + " pourra seulement observer l'écran.";
}

// The unit is the symbol "s", which takes no plural, so 1 and 30 need no separate wording: "La
// demande expire dans 1 s".
std::string L10nFr::requestExpiresIn(long long seconds) const {
  return "La demande expire dans " + std::to_string(seconds) + " s";
}

}  // namespace vx
