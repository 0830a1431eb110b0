// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "app/l10n/app_localizations.h"
#include "app/services/account/api_exception.h"
#include "app/services/account/http/http_transport.h"
#include "app/ui/settings/connection_log_texts.h"
#include "app/ui/util/service_error_text.h"

namespace vx {
namespace {

const L10n& en() { return L10n::forLocale("en"); }
const L10n& fr() { return L10n::forLocale("fr"); }

// Every code the account service sends, with its status, reads as words in
// both languages; the service's own (English) message never shows.
TEST(ServiceErrorText, EveryServiceCodeHasItsTextInBothLanguages) {
  struct Case {
    int status;
    const char* code;
    const char* english;
    const char* french;
  };
  const Case cases[] = {
      {401, "invalid_credentials", "Wrong e-mail or password.", "E-mail ou mot de passe incorrect."},
      {403, "invalid_credentials", "The password is wrong.", "Le mot de passe est incorrect."},
      {403, "invalid_totp", "The two-factor code is wrong.", "Le code de double authentification est incorrect."},
      {400, "invalid_totp", "The two-factor code is wrong.", "Le code de double authentification est incorrect."},
      {403, "totp_required", "A two-factor code is required.", "Un code de double authentification est requis."},
      {409, "totp_enabled", "Two-factor authentication is already on.", "La double authentification est déjà activée."},
      {409, "totp_not_set_up", "Start the two-factor set-up again.",
       "Recommencez l'activation de la double authentification."},
      {409, "totp_disabled", "Two-factor authentication is off.", "La double authentification est désactivée."},
      {400, "weak_password", "The password needs at least 8 characters.",
       "Le mot de passe doit compter au moins 8 caractères."},
      {400, "invalid_email", "This e-mail address is not valid.", "Cette adresse e-mail n'est pas valide."},
      {409, "email_taken", "An account with this e-mail address already exists.",
       "Un compte existe déjà avec cette adresse e-mail."},
      {429, "rate_limited", "Too many attempts, try again later.", "Trop de tentatives, réessayez plus tard."},
      {401, "unauthorized", "Your session has expired, sign in again.", "Votre session a expiré, reconnectez-vous."},
      {401, "invalid_token", "Your session has expired, sign in again.", "Votre session a expiré, reconnectez-vous."},
      {401, "token_reused", "Your session has expired, sign in again.", "Votre session a expiré, reconnectez-vous."},
      {403, "account_required", "This device is not linked to your account.",
       "Cet appareil n'est pas lié à votre compte."},
      {403, "invalid_device_token", "This device is not linked to your account.",
       "Cet appareil n'est pas lié à votre compte."},
      {409, "too_many_contacts", "The address book is full.", "Le carnet d'adresses est plein."},
      {404, "not_found", "This item no longer exists.", "Cet élément n'existe plus."},
      {501, "oauth_unavailable", "Signing in with this provider is not available on this server.",
       "La connexion avec ce fournisseur n'est pas disponible sur ce serveur."},
      {503, "busy", "The server could not answer, try again later.",
       "Le serveur n'a pas pu répondre, réessayez plus tard."},
      {500, "internal", "The server could not answer, try again later.",
       "Le serveur n'a pas pu répondre, réessayez plus tard."},
      {502, "http_502", "The server could not answer, try again later.",
       "Le serveur n'a pas pu répondre, réessayez plus tard."},
      {400, "bad_request", "The server refused the request.", "Le serveur a refusé la demande."},
      {400, "missing_field", "The server refused the request.", "Le serveur a refusé la demande."},
      {400, "invalid_json", "The server refused the request.", "Le serveur a refusé la demande."},
      {413, "too_large", "The server refused the request.", "Le serveur a refusé la demande."},
      {405, "method_not_allowed", "The server refused the request.", "Le serveur a refusé la demande."},
      // A code this application does not know: the generic text, translated.
      {418, "made_up_code", "Something went wrong.", "Une erreur est survenue."},
      {400, "", "Something went wrong.", "Une erreur est survenue."},
  };
  for (const auto& c : cases) {
    const auto error = std::make_exception_ptr(ApiException(c.status, c.code, "raw English message"));
    EXPECT_EQ(accountErrorText(error, en()), c.english) << c.status << " " << c.code;
    EXPECT_EQ(accountErrorText(error, fr()), c.french) << c.status << " " << c.code;
  }
}

TEST(ServiceErrorText, FailuresThatAreNotTheServicesReadInTheUsersLanguage) {
  const auto network = std::make_exception_ptr(NetworkError("Could not connect: Connection refused"));
  EXPECT_EQ(accountErrorText(network, en()), "The server cannot be reached.");
  EXPECT_EQ(accountErrorText(network, fr()), "Le serveur est injoignable.");
  const auto other = std::make_exception_ptr(std::runtime_error("boom"));
  EXPECT_EQ(accountErrorText(other, fr()), "Une erreur est survenue.");
  EXPECT_EQ(accountErrorText(nullptr, en()), "Something went wrong.");
}

TEST(ConnectionLogTexts, EventsAndWhatTheyCarryReadAsWordsInBothLanguages) {
  struct Case {
    const char* event;
    const char* detail;
    const char* englishEvent;
    const char* englishDetail;
    const char* frenchEvent;
    const char* frenchDetail;
  };
  const Case cases[] = {
      {"request", "Front desk", "Request", "Front desk", "Demande", "Front desk"},
      {"auto_accepted", "trusted", "Accepted automatically", "trusted device", "Acceptée automatiquement",
       "appareil de confiance"},
      {"auto_accepted", "permanent", "Accepted automatically", "with the permanent password",
       "Acceptée automatiquement", "avec le mot de passe permanent"},
      {"auto_accepted", "session", "Accepted automatically", "with the session password", "Acceptée automatiquement",
       "avec le mot de passe de session"},
      {"accepted", "control,files,clipboard", "Accepted", "Control, Files, Clipboard", "Acceptée",
       "Contrôle, Fichiers, Presse-papiers"},
      {"accepted", "", "Accepted", "", "Acceptée", ""},
      {"declined", "", "Declined", "", "Refusée", ""},
      {"expired", "", "Expired", "", "Expirée", ""},
      {"refused", "locked_after_failures", "Refused", "too many wrong passwords", "Rejetée",
       "trop de mots de passe erronés"},
      {"refused", "incoming_disabled", "Refused", "incoming access off", "Rejetée", "accès entrant désactivé"},
      {"refused", "blocked", "Refused", "blocked", "Rejetée", "bloqué"},
      {"refused", "bad_password", "Refused", "wrong password", "Rejetée", "mot de passe erroné"},
      {"refused", "bad_request", "Refused", "invalid request", "Rejetée", "demande invalide"},
      {"refused", "busy", "Refused", "busy", "Rejetée", "occupé"},
      {"ended", "ended_by_client", "Ended", "ended by the visitor", "Terminée", "terminée par le visiteur"},
      {"ended", "ended_by_host", "Ended", "ended by the host", "Terminée", "terminée par l'hôte"},
      {"ended", "", "Ended", "", "Terminée", ""},
      {"failed", "network", "Failed", "connection lost", "Échec", "connexion perdue"},
      {"failed", "timeout", "Failed", "no answer", "Échec", "pas de réponse"},
      {"failed", "capture_failed", "Failed", "screen capture failed", "Échec", "échec de la capture d'écran"},
      {"failed", "signaling_offline", "Failed", "server unreachable", "Échec", "serveur injoignable"},
      // Codes the application does not know (a peer's reason, a future
      // event) never show as they are.
      {"failed", "some_peer_reason", "Failed", "", "Échec", ""},
      {"auto_accepted", "forged", "Accepted automatically", "", "Acceptée automatiquement", ""},
      {"accepted", "control,root_shell", "Accepted", "Control", "Acceptée", "Contrôle"},
      {"future_event", "x", "Event", "", "Événement", ""},
  };
  for (const auto& c : cases) {
    const ConnectionLogEntry entry{DateTime{}, c.event, "123456782", c.detail};
    EXPECT_EQ(logEventText(en(), c.event), c.englishEvent) << c.event;
    EXPECT_EQ(logEventText(fr(), c.event), c.frenchEvent) << c.event;
    EXPECT_EQ(logDetailText(en(), entry), c.englishDetail) << c.event << " " << c.detail;
    EXPECT_EQ(logDetailText(fr(), entry), c.frenchDetail) << c.event << " " << c.detail;
  }
}

}  // namespace
}  // namespace vx
