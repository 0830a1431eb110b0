// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "app/l10n/app_localizations.h"
#include "app/ui/session/session_texts.h"
#include "protocol/signaling/signaling_values.h"
#include "protocol/vx_ids.h"

namespace vx {
namespace {

// Checks the sentences and labels that session_texts builds for a remote session, from errors and
// status to screen names and the actions menu. The functions receive the language as an argument,
// so one test can ask for English and French side by side. Most checks are tables of input and
// exact wording, which makes any change of wording a change here too. Codes without their own
// sentence fall back to a general one instead of showing up raw.
const L10n& en() { return L10n::forLocale("en"); }
const L10n& fr() { return L10n::forLocale("fr"); }

TEST(SessionTexts, EveryReasonHasItsWordsInBothLanguages) {
  struct Case {
    // A failure can be described by a reason, by an error code, by both or by neither. The reason
    // is looked at first, and with neither of them the general sentence is used.
    std::optional<std::string> reason;
    std::optional<std::string> errorCode;
    const char* english;
    const char* french;
  };
  const Case cases[] = {
      {"host_offline", {}, "The remote device is offline.", "L'appareil distant est hors ligne."},
      {{},
       "signaling_offline",
       "Cannot reach the Vexel server. Check this device's Internet connection and try again.",
       "Impossible de joindre le serveur Vexel. Vérifiez la connexion Internet de cet appareil, puis réessayez."},
      {{}, "unknown_host", "This ID does not exist.", "Cet ID n'existe pas."},
      {"bad_password", {}, "Incorrect password.", "Mot de passe incorrect."},
      {"declined", {}, "The request was refused.", "La demande a été refusée."},
      {"timeout", {}, "No answer from the remote device.", "Pas de réponse de l'appareil distant."},
      {"busy", {}, "The remote device is busy.", "L'appareil distant est occupé."},
      {"blocked",
       {},
       "You are not allowed to connect to this device.",
       "Vous n'êtes pas autorisé à vous connecter à cet appareil."},
      {"incoming_disabled",
       {},
       "The remote device does not accept connections.",
       "L'appareil distant n'accepte pas les connexions."},
      {"rate_limited", {}, "Too many attempts, try again in 42 s.", "Trop de tentatives, réessayez dans 42 s."},
      {"ended_by_host", {}, "Session ended by the host", "Session terminée par l'hôte"},
      {"ended_by_client", {}, "Session ended", "Session terminée"},
      {"network", {}, "Connection lost", "Connexion perdue"},
      {"capture_failed", {}, "Something went wrong.", "Une erreur est survenue."},
      {{}, {}, "Something went wrong.", "Une erreur est survenue."},
      // The reason wins over the error code.
      {"ended_by_host", "bad_password", "Session ended by the host", "Session terminée par l'hôte"},
  };
  for (const auto& c : cases) {
    // 42 is the number of seconds to wait. Of the rows here, only rate_limited puts it into its
    // sentence.
    EXPECT_EQ(session_texts::errorText(en(), c.reason, c.errorCode, 42), c.english);
    EXPECT_EQ(session_texts::errorText(fr(), c.reason, c.errorCode, 42), c.french);
  }
}

// Below 60 the wait is said in seconds and raised to at least 1, so that 0 does not read as "for 0
// s". From 60 on it is said in minutes, rounded up: 241 s is just over 4 minutes and becomes 5, so
// the user is not told to come back too early.
TEST(SessionTexts, ALockOutSaysHowLongToWaitInSecondsThenWholeMinutes) {
  struct Case {
    std::int64_t retryAfter;
    const char* english;
    const char* french;
  };
  const Case cases[] = {
      {0, "Too many wrong passwords: this device refuses connections for 1 s. Try again then.",
       "Trop de mots de passe erronés : cet appareil refuse les connexions pendant 1 s. Réessayez ensuite."},
      {42, "Too many wrong passwords: this device refuses connections for 42 s. Try again then.",
       "Trop de mots de passe erronés : cet appareil refuse les connexions pendant 42 s. Réessayez ensuite."},
      {60, "Too many wrong passwords: this device refuses connections for 1 min. Try again then.",
       "Trop de mots de passe erronés : cet appareil refuse les connexions pendant 1 min. Réessayez ensuite."},
      {241, "Too many wrong passwords: this device refuses connections for 5 min. Try again then.",
       "Trop de mots de passe erronés : cet appareil refuse les connexions pendant 5 min. Réessayez ensuite."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(session_texts::errorText(en(), std::string("locked_out"), {}, c.retryAfter), c.english);
    EXPECT_EQ(session_texts::errorText(fr(), std::string("locked_out"), {}, c.retryAfter), c.french);
  }
}

// The camera flag chooses between the two devices when the code does not name one: media_failed
// gives a camera or a microphone sentence. An unknown code, such as something_new, reads the same
// as media_failed.
TEST(SessionTexts, CameraAndMicrophoneFailuresSayWhy) {
  struct Case {
    bool camera;
    const char* code;
    const char* english;
    const char* french;
  };
  const Case cases[] = {
      {true, "no_camera", "No camera found on this device.", "Aucune caméra trouvée sur cet appareil."},
      {false, "no_microphone", "No microphone found on this device.", "Aucun micro trouvé sur cet appareil."},
      {true, "not_connected", "The session is not connected yet.", "La session n'est pas encore connectée."},
      {true, "media_failed", "The camera could not be started.", "La caméra n'a pas pu démarrer."},
      {false, "media_failed", "The microphone could not be started.", "Le micro n'a pas pu démarrer."},
      {false, "something_new", "The microphone could not be started.", "Le micro n'a pas pu démarrer."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(session_texts::mediaError(en(), c.camera, c.code), c.english) << c.code;
    EXPECT_EQ(session_texts::mediaError(fr(), c.camera, c.code), c.french) << c.code;
  }
}

TEST(SessionTexts, TheStatusChipSaysHowTheSessionIsConnected) {
  // Until the session is connected, the transport and the 30 ms are left out of the chip.
  EXPECT_EQ(session_texts::statusChip(en(), false, Transport::relay, 30), "Connecting");
  EXPECT_EQ(session_texts::statusChip(en(), true, Transport::relay, 30), "Via relay, 30 ms");
  EXPECT_EQ(session_texts::statusChip(en(), true, Transport::p2p, 4), "Direct connection, 4 ms");
  // An unknown transport reads as a direct connection; only relay is named as such.
  EXPECT_EQ(session_texts::statusChip(en(), true, Transport::unknown, 0), "Direct connection, 0 ms");
  EXPECT_EQ(session_texts::statusChip(fr(), false, Transport::p2p, 0), "Connexion");
  EXPECT_EQ(session_texts::statusChip(fr(), true, Transport::relay, 12), "Via relais, 12 ms");
  EXPECT_EQ(session_texts::statusChip(fr(), true, Transport::p2p, 12), "Connecté en direct, 12 ms");
}

// A started minute counts as a whole one: 61 s gives 2, 60 s gives 1 and 59.9 s gives 1. There is
// no lower limit as for the lock-out, so 0 s stays 0 min.
TEST(SessionTexts, SessionWithRoundsTheMinutesUp) {
  using std::chrono::seconds;
  EXPECT_EQ(session_texts::sessionWith(en(), "123456782", seconds(61)), "Session with 123 456 782, 2 min");
  EXPECT_EQ(session_texts::sessionWith(en(), "123456782", seconds(60)), "Session with 123 456 782, 1 min");
  EXPECT_EQ(session_texts::sessionWith(en(), "123456782", std::chrono::milliseconds(59900)),
            "Session with 123 456 782, 1 min");
  EXPECT_EQ(session_texts::sessionWith(fr(), "123456782", seconds(0)), "Session avec 123 456 782, 0 min");
}

TEST(SessionTexts, TitleScreenAndQualityLabels) {
  // Without a peer the title is whatever VxIds::format makes of an empty ID, so the expectation
  // follows that function instead of fixing a text.
  EXPECT_EQ(session_texts::title(std::nullopt), VxIds::format(""));
  // The nine digits are shown in groups of three. An empty name leaves the ID alone; a name goes
  // in front and pushes the ID into parentheses.
  EXPECT_EQ(session_texts::title(RemotePeer{"123456782", "", "", "", ""}), "123 456 782");
  EXPECT_EQ(session_texts::title(RemotePeer{"123456782", "Front desk", "", "", ""}), "Front desk (123 456 782)");
  // Screen indexes start at 0 in the code and at 1 on the screen: index 0 of 2 reads "Screen 1 of
  // 2".
  EXPECT_EQ(session_texts::screenTool(en(), 0, 2), "Screen 1 of 2");
  EXPECT_EQ(session_texts::screenTool(fr(), 1, 2), "Écran 2 sur 2");
  ScreenInfo s;
  s.name = "HDMI-1";
  // The size is not set yet, so the entry has no parentheses.
  EXPECT_EQ(session_texts::screenEntry(1, s), "2. HDMI-1");
  s.width = 1920;
  s.height = 1080;
  EXPECT_EQ(session_texts::screenEntry(0, s), "1. HDMI-1 (1920 x 1080)");
  // A host's generic names are said in this side's language; real monitor
  // names are kept.
  struct Named {
    // A name counts as generic when it is "Ecran", "Écran" or "Screen", a space and then digits
    // only. "Screen 2b" ends in a letter and "Ecran " has no number, so both stay as they are, the
    // second with its trailing space. The host's own number survives the translation: "Ecran 2" at
    // index 0 becomes "1. Screen 2".
    const char* name;
    const char* english;
    const char* french;
  };
  const Named names[] = {{"Ecran 2", "1. Screen 2 (1920 x 1080)", "1. Écran 2 (1920 x 1080)"},
                         {"Screen 10", "1. Screen 10 (1920 x 1080)", "1. Écran 10 (1920 x 1080)"},
                         {"Écran 3", "1. Screen 3 (1920 x 1080)", "1. Écran 3 (1920 x 1080)"},
                         {"HDMI-1", "1. HDMI-1 (1920 x 1080)", "1. HDMI-1 (1920 x 1080)"},
                         {"Screen 2b", "1. Screen 2b (1920 x 1080)", "1. Screen 2b (1920 x 1080)"},
                         {"Ecran ", "1. Ecran  (1920 x 1080)", "1. Ecran  (1920 x 1080)"}};
  for (const auto& n : names) {
    // Only the name changes per row; the width and height set above stay, which is why each
    // expected entry ends in the same size.
    s.name = n.name;
    EXPECT_EQ(session_texts::screenEntry(en(), 0, s), n.english) << n.name;
    EXPECT_EQ(session_texts::screenEntry(fr(), 0, s), n.french) << n.name;
  }
  EXPECT_EQ(session_texts::quality(en(), QualityMode::fluid), "Smooth");
  EXPECT_EQ(session_texts::quality(fr(), QualityMode::balanced), "Équilibré");
  EXPECT_EQ(session_texts::quality(fr(), QualityMode::quality), "Qualité");
}

// Only what the host carries out is offered; what cannot be undone from here
// asks first.
TEST(SessionTexts, TheActionsMenuOffersWhatTheHostDoesAndNamesWhatItAsksAbout) {
  struct Case {
    // An empty platform gets the same list as linux. Restarting in safe mode is added for windows,
    // between reboot and shutdown.
    const char* platform;
    std::vector<std::string> keys;
  };
  const Case cases[] = {
      {"linux", {"lock", "task_manager", "reboot", "shutdown"}},
      {"", {"lock", "task_manager", "reboot", "shutdown"}},
      {"windows", {"lock", "task_manager", "reboot", "reboot_safe", "shutdown"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> keys;
    // Only the keys are compared here, so the language does not matter for this part.
    for (const auto& a : session_texts::actions(fr(), c.platform)) keys.push_back(a.key);
    EXPECT_EQ(keys, c.keys) << c.platform;
  }
  // The windows list is the longest, and the indexes below follow its order: 0 lock, 1
  // task_manager, 2 reboot, 3 reboot_safe, 4 shutdown.
  const auto actions = session_texts::actions(fr(), "windows");
  EXPECT_EQ(actions[3].label, "Redémarrer en mode sans échec");
  EXPECT_EQ(actions[4].label, "Éteindre");
  // An empty confirmTitle means that the action runs without a question. Locking and the task
  // manager interrupt nothing for good.
  for (std::size_t i : {0u, 1u}) EXPECT_EQ(actions[i].confirmTitle, "") << actions[i].key;
  EXPECT_EQ(actions[2].confirmTitle, "Redémarrer l'appareil distant ?");
  EXPECT_EQ(actions[4].confirmTitle, "Éteindre l'appareil distant ?");
  // The linux list has no reboot_safe, so shutdown sits at index 3 instead of 4.
  EXPECT_EQ(session_texts::actions(en(), "linux")[3].confirmTitle, "Shut down the remote device?");
}

}  // namespace
}  // namespace vx
