// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/settings/connection_log_texts.h"

#include <map>

#include "app/l10n/app_localizations.h"
#include "app/l10n/l10n_keys.h"
#include "protocol/enums.h"

namespace vx {

namespace {

namespace k = L10nKey;

using KeyTable = std::map<std::string, std::string_view, std::less<>>;

// Turns the codes stored in a log entry into words of the current language. logEventText words the
// event itself; logDetailText uses the event to decide how the detail is read: as plain text, as a
// proof, as a list of rights or as a reason. An unknown event gets a general text, while an
// unknown proof or reason gives an empty string, so the row shows no raw code.
std::string lookup(const L10n& l10n, const KeyTable& table, std::string_view code) {
  // The table's std::less<> lets find compare a string_view without making a string.
  auto it = table.find(code);
  return it == table.end() ? std::string() : l10n[it->second];
}

// Splits the list at its commas and joins the translated names. For "control,files" the first
// comma is at 7, giving "control"; the next piece starts at 8 and runs to the end at 13; start
// then becomes 14 and the loop ends. Names that are not known rights are left out.
std::string rightsText(const L10n& l10n, std::string_view joined) {
  static const std::map<SessionRight, std::string_view> kKeys = {
      {SessionRight::control, k::rightControl},     {SessionRight::files, k::rightFiles},
      {SessionRight::clipboard, k::rightClipboard}, {SessionRight::audio, k::rightAudio},
      {SessionRight::record, k::rightRecording},
  };
  std::string out;
  std::size_t start = 0;
  while (start <= joined.size()) {
    std::size_t comma = joined.find(',', start);
    if (comma == std::string_view::npos) comma = joined.size();
    if (auto right = sessionRightFromName(joined.substr(start, comma - start))) {
      // Added only once a name is in, so a skipped piece leaves no stray separator.
      if (!out.empty()) out += ", ";
      // at throws for a right without an entry in kKeys, so a new SessionRight that can be stored
      // needs one there.
      out += l10n[kKeys.at(*right)];
    }
    start = comma + 1;
  }
  return out;
}

}  // namespace

std::string logEventText(const L10n& l10n, std::string_view event) {
  // Holds keys rather than translated words, so the table is built once and still follows a
  // language change.
  static const KeyTable kKeys = {
      {std::string(log_event::request), k::logEventRequest},
      {std::string(log_event::autoAccepted), k::logEventAutoAccepted},
      {std::string(log_event::accepted), k::logEventAccepted},
      {std::string(log_event::declined), k::logEventDeclined},
      {std::string(log_event::expired), k::logEventExpired},
      {std::string(log_event::refused), k::logEventRefused},
      {std::string(log_event::ended), k::logEventEnded},
      {std::string(log_event::failed), k::logEventFailed},
  };
  auto it = kKeys.find(event);
  return l10n[it == kKeys.end() ? k::logEventOther : it->second];
}

std::string logDetailText(const L10n& l10n, const ConnectionLogEntry& entry) {
  static const KeyTable kProofs = {
      {"session", k::logProofSession},
      {"permanent", k::logProofPermanent},
      {"trusted", k::logProofTrusted},
  };
  static const KeyTable kReasons = {
      {"incoming_disabled", k::logReasonIncomingDisabled},
      {"blocked", k::logReasonBlocked},
      {"locked_after_failures", k::logReasonLockedAfterFailures},
      {"bad_password", k::logReasonBadPassword},
      {"bad_request", k::logReasonBadRequest},
      {"busy", k::logReasonBusy},
      {"ended_by_client", k::logReasonEndedByClient},
      {"ended_by_host", k::logReasonEndedByHost},
      {"network", k::logReasonNetwork},
      {"timeout", k::logReasonTimeout},
      {"signaling_offline", k::logReasonSignalingOffline},
      {"capture_failed", k::logReasonCaptureFailed},
      {"declined", k::logReasonDeclined},
      {"host_offline", k::logReasonHostOffline},
  };
  const std::string_view event = entry.event;
  // The requester chose its own name: shown as it is, like everywhere else.
  if (event == log_event::request) return entry.detail;
  // The detail says what let the request through: "trusted" gives the text of logProofTrusted.
  if (event == log_event::autoAccepted) return lookup(l10n, kProofs, entry.detail);
  if (event == log_event::accepted) return rightsText(l10n, entry.detail);
  // These three share one table, so "timeout" reads the same after a refusal, an end or a failure.
  if (event == log_event::refused || event == log_event::ended || event == log_event::failed)
    return lookup(l10n, kReasons, entry.detail);
  // Other events, such as declined or expired, show no detail even if the entry holds one.
  return {};
}

}  // namespace vx
