// SPDX-License-Identifier: GPL-3.0-or-later
// RecordingTexts: what the supporter reads when a recording cannot start or
// stops by itself, in words, from the recorder's short code. Pure; main
// thread (the L10n instances are immutable).
#pragma once

#include <string>

namespace vx {

class L10n;

namespace recording_texts {

// The reason in words ("the disk is full."); an unknown code gives the
// muxer's text.
std::string reason(const L10n& l10n, const std::string& code);
// The snack for toggleRecording's answer: the reason behind "Cannot record: "
// for the recorder's codes, "Session error: " + code for the others.
std::string startFailed(const L10n& l10n, const std::string& code);
// "Recording stopped: " + the reason.
std::string stopped(const L10n& l10n, const std::string& code);

}  // namespace recording_texts
}  // namespace vx
