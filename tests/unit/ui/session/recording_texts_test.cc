// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/session/recording_texts.h"

#include <gtest/gtest.h>

#include "app/l10n/app_localizations.h"

namespace vx {
namespace {

// Checks the words that recording_texts gives for a recording that stopped and for one that could
// not start, in English and French. Both functions take the language and a short code. They differ
// on a code without its own sentence: stopped() falls back to a general sentence and hides the
// code, while startFailed() shows it inside the session error form.
TEST(RecordingTextsTest, EveryRecorderCodeReadsAsWordsInBothLanguages) {
  struct Case {
    const char* code;
    const char* en;
    const char* fr;
  } cases[] = {
      {"disk_full", "Recording stopped: the disk is full.", "Enregistrement arrêté : le disque est plein."},
      {"folder_removed", "Recording stopped: its folder or its file was removed.",
       "Enregistrement arrêté : son dossier ou son fichier a été supprimé."},
      {"write_failed", "Recording stopped: the file could not be written.",
       "Enregistrement arrêté : le fichier n'a pas pu être écrit."},
      {"muxer_failed", "Recording stopped: the video could not be saved.",
       "Enregistrement arrêté : la vidéo n'a pas pu être sauvegardée."},
      // A code this version does not know still reads as words.
      {"tape_jammed", "Recording stopped: the video could not be saved.",
       "Enregistrement arrêté : la vidéo n'a pas pu être sauvegardée."},
  };
  for (const auto& c : cases) {
    // Both expectations of a row compare plain sentences, so the trace adds the code that a
    // failure belongs to.
    SCOPED_TRACE(c.code);
    EXPECT_EQ(recording_texts::stopped(L10n::forLocale("en"), c.code), c.en);
    EXPECT_EQ(recording_texts::stopped(L10n::forLocale("fr"), c.code), c.fr);
  }
}

// Folder and platform codes get a full sentence after "Cannot record:" or its French counterpart.
TEST(RecordingTextsTest, AStartThatFailsSaysWhyAndTheSessionsOwnCodesKeepTheirSessionErrorForm) {
  const L10n& en = L10n::forLocale("en");
  const L10n& fr = L10n::forLocale("fr");
  EXPECT_EQ(recording_texts::startFailed(en, "folder_missing"), "Cannot record: the downloads folder does not exist.");
  EXPECT_EQ(recording_texts::startFailed(fr, "not_writable"),
            "Impossible d'enregistrer : impossible d'écrire dans le dossier des téléchargements.");
  EXPECT_EQ(recording_texts::startFailed(en, "unsupported_platform"),
            "Cannot record: recording is not available for this video.");
  // not_allowed and no_video get no recording sentence: the code itself stays readable in the
  // text.
  EXPECT_EQ(recording_texts::startFailed(en, "not_allowed"), "Session error: not_allowed");
  EXPECT_EQ(recording_texts::startFailed(fr, "no_video"), "Erreur de session : no_video");
}

}  // namespace
}  // namespace vx
