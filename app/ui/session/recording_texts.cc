// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/session/recording_texts.h"

#include <string_view>
#include <utility>

#include "app/l10n/app_localizations.h"
#include "app/l10n/l10n_keys.h"

namespace vx::recording_texts {

namespace k = L10nKey;

namespace {

// Turns the recorder's codes into localized sentences through one table, which also decides
// whether a code counts as the recorder's own. startFailed picks its prefix by that test, while
// reason and stopped accept any code and fall back to the muxer's text.
constexpr std::pair<std::string_view, std::string_view> kReasons[] = {
    {"disk_full", k::recordingDiskFull},
    {"folder_missing", k::recordingFolderMissing},
    {"not_writable", k::recordingNotWritable},
    {"folder_removed", k::recordingFolderRemoved},
    {"write_failed", k::recordingWriteFailed},
    {"muxer_failed", k::recordingMuxerFailed},
    {"unsupported_platform", k::recordingUnavailable},
};

// The match is exact. The result points into the constant table, so it stays valid; null means an
// unlisted code.
const std::string_view* keyOf(const std::string& code) {
  for (const auto& [c, key] : kReasons)
    if (c == code) return &key;
  return nullptr;
}

}  // namespace

std::string reason(const L10n& l10n, const std::string& code) {
  const auto* key = keyOf(code);
  return l10n[key ? *key : k::recordingMuxerFailed];
}

std::string startFailed(const L10n& l10n, const std::string& code) {
  // Has to come before reason, whose fallback would present a foreign code as a muxer failure.
  if (!keyOf(code)) return l10n[k::sessionErrorPrefix] + code;
  return l10n[k::recordingCannotStart] + reason(l10n, code);
}

std::string stopped(const L10n& l10n, const std::string& code) {
  return l10n[k::recordingStopped] + reason(l10n, code);
}

}  // namespace vx::recording_texts
