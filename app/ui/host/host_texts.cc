// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/host/host_texts.h"

#include <algorithm>

#include "app/l10n/app_localizations.h"
#include "app/l10n/l10n_keys.h"
#include "app/ui/util/formatters.h"
#include "protocol/vx_ids.h"

namespace vx {

namespace k = L10nKey;

// Turns the plain facts about a hosted session into the localized lines and badges the host views
// show. Nothing here keeps state: each function works only from its arguments. The lines build on
// each other: displayName falls back to groupedId, filesLine names the peer through displayName,
// and banner and miniDetails take their file part from filesLine. An unconnected session gets a
// connecting text and no file part.
bool HostedFacts::has(SessionRight r) const { return std::find(rights.begin(), rights.end(), r) != rights.end(); }

namespace host_texts {

std::string groupedId(const std::optional<RemotePeer>& peer) { return peer ? VxIds::format(peer->vxId) : ""; }

std::string displayName(const std::optional<RemotePeer>& peer) {
  if (peer && !peer->name.empty()) return peer->name;
  return groupedId(peer);
}

// With a name, who becomes the name, a dot, the ID prefix and the grouped ID; without one it is
// the grouped ID alone. The files part is added only when there is one, so no separator is left
// dangling.
std::string banner(const L10n& l10n, const HostedFacts& f) {
  std::string who = groupedId(f.peer);
  if (f.peer && !f.peer->name.empty()) who = f.peer->name + " · " + l10n[k::idPrefix] + who;
  if (!f.connected()) return l10n[k::sessionConnecting] + " " + who;
  const std::string files = filesLine(l10n, f);
  return l10n[f.has(SessionRight::control) ? k::hostControlledBy : k::hostWatchedBy] + who +
         (files.empty() ? "" : " · " + files);
}

std::string filesLine(const L10n& l10n, const HostedFacts& f) {
  if (!f.connected()) return "";
  // When the peer takes and sends files at the same time, only the one being taken from this
  // device is named.
  if (!f.peerDownloading.empty()) return displayName(f.peer) + l10n[k::hostFilesTaking] + f.peerDownloading;
  if (!f.peerSending.empty()) return displayName(f.peer) + l10n[k::hostFilesSending] + f.peerSending;
  return "";
}

std::string miniTitle(const L10n& l10n, const HostedFacts& f) {
  if (!f.connected()) return l10n[k::sessionConnecting] + " " + displayName(f.peer);
  return l10n[f.has(SessionRight::control) ? k::hostControlledBy : k::hostWatchedBy] + displayName(f.peer);
}

std::string miniDetails(const L10n& l10n, const HostedFacts& f, std::size_t others) {
  // Someone taking or putting files is what the person most needs to know.
  if (std::string files = filesLine(l10n, f); !files.empty()) return files;
  std::string out = l10n[k::idPrefix] + groupedId(f.peer) + ", " + durationLabel(f.elapsed);
  // With 2 others this adds a comma, the number and the localized word. No space is put between
  // number and word, so the translation has to bring its own.
  if (others > 0) out += ", " + std::to_string(others) + l10n[k::hostMore];
  return out;
}

std::string cardDetails(const L10n& l10n, const HostedFacts& f) {
  return l10n[k::idPrefix] + groupedId(f.peer) + ", " +
         (f.connected() ? durationLabel(f.elapsed) : l10n[k::sessionConnecting]);
}

std::vector<Badge> rightBadges(const L10n& l10n, const std::vector<SessionRight>& rights) {
  std::vector<Badge> out;
  // Rights of files and audio give three badges: viewing, files, audio. Control and files give
  // two, as control replaces viewing.
  if (std::find(rights.begin(), rights.end(), SessionRight::control) == rights.end())
    out.push_back({l10n[k::badgeViewing], VxBadgeTone::grey});
  for (SessionRight r : rights) {
    // There is no default case: a right added to the enum gets no badge until it has a case here.
    switch (r) {
      case SessionRight::control:
        out.push_back({l10n[k::rightControl], VxBadgeTone::blue});
        break;
      case SessionRight::files:
        out.push_back({l10n[k::rightFiles], VxBadgeTone::grey});
        break;
      case SessionRight::clipboard:
        out.push_back({l10n[k::rightClipboard], VxBadgeTone::grey});
        break;
      case SessionRight::audio:
        out.push_back({l10n[k::rightAudio], VxBadgeTone::grey});
        break;
      case SessionRight::record:
        out.push_back({l10n[k::rightRecording], VxBadgeTone::grey});
        break;
    }
  }
  return out;
}

std::string cameraCaption(const L10n& l10n, const std::optional<RemotePeer>& peer) {
  std::string text = l10n[k::hostCameraCaption];
  const std::string name = displayName(peer);
  const auto at = text.find("{name}");
  // The 6 is the length of the placeholder and must change with it. Only the first occurrence is
  // replaced, and a translation without it is returned as it stands.
  if (at != std::string::npos) text.replace(at, 6, name);
  return text;
}

}  // namespace host_texts
}  // namespace vx
