// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/session/session_tools.h"

#include <algorithm>

#include "app/l10n/app_localizations.h"
#include "app/l10n/l10n_keys.h"
#include "app/ui/session/session_texts.h"

namespace vx {

namespace k = L10nKey;

// A linear search; with an empty rights list every right counts as missing.
bool SessionFacts::has(SessionRight r) const { return std::find(rights.begin(), rights.end(), r) != rights.end(); }

namespace session_tools {

namespace {

// Badge, danger and live start at zero and false. A tool that needs one of them sets it on the
// returned value before it is pushed, because push_back copies.
SessionTool tool(SessionCommand c, VxIconKind icon, std::string label, bool active = false) {
  return SessionTool{c, icon, std::move(label), active, 0, false, false};
}

// Active means that control is on, so it is the inverse of viewOnly: viewOnly false gives the
// pointer icon and a lit button, viewOnly true gives the eye and an unlit one.
SessionTool viewControl(const L10n& l10n, const SessionFacts& f) {
  return tool(SessionCommand::viewControl, f.viewOnly ? VxIconKind::eye : VxIconKind::pointer,
              session_texts::viewControlTool(l10n, f.viewOnly), !f.viewOnly);
}

SessionTool screen(const L10n& l10n, const SessionFacts& f) {
  return tool(SessionCommand::screen, VxIconKind::monitor,
              session_texts::screenTool(l10n, f.screenIndex, f.screenCount));
}

SessionTool quality(const L10n& l10n, const SessionFacts& f) {
  return tool(SessionCommand::quality, VxIconKind::tune, session_texts::quality(l10n, f.quality));
}

// Offered wherever the clipboard is kept in step (the clipboard or the
// control right); off until the user turns it on for this session.
bool offersClipboard(const SessionFacts& f) { return f.has(SessionRight::clipboard) || f.has(SessionRight::control); }

SessionTool clipboard(const L10n& l10n, const SessionFacts& f) {
  return tool(SessionCommand::clipboard, VxIconKind::copy, l10n[k::sessionToolClipboard], f.clipboardSharing);
}

SessionTool record(const L10n& l10n, const SessionFacts& f) {
  return tool(SessionCommand::record, VxIconKind::record, session_texts::recordTool(l10n, f.recording), f.recording);
}

}  // namespace

std::vector<SessionTool> toolbar(const L10n& l10n, const SessionFacts& f) {
  std::vector<SessionTool> out;
  if (f.has(SessionRight::control)) out.push_back(viewControl(l10n, f));
  if (f.screenCount > 1) out.push_back(screen(l10n, f));
  out.push_back(quality(l10n, f));
  if (f.has(SessionRight::files))
    out.push_back(
        tool(SessionCommand::files, VxIconKind::folder, l10n[k::sessionToolFiles], f.panel == SessionPanel::files));
  auto chat = tool(SessionCommand::chat, VxIconKind::chat, l10n[k::sessionToolChat], f.panel == SessionPanel::chat);
  if (f.panel != SessionPanel::chat) chat.badge = f.unreadChat;
  out.push_back(chat);
  out.push_back(tool(SessionCommand::microphone, VxIconKind::microphone, l10n[k::sessionToolMicrophone], f.micOn));
  out.push_back(tool(SessionCommand::camera, VxIconKind::camera, l10n[k::sessionToolCamera], f.cameraOn));
  if (f.canControl)
    out.push_back(tool(SessionCommand::ctrlAltDel, VxIconKind::keyboard, l10n[k::sessionToolCtrlAltDel]));
  if (f.has(SessionRight::record)) out.push_back(record(l10n, f));
  if (f.canControl) {
    if (f.privacyOffered)
      out.push_back(tool(SessionCommand::privacy, VxIconKind::shield, l10n[k::sessionToolPrivacy], f.privacyOn));
    out.push_back(tool(SessionCommand::actions, VxIconKind::bolt, l10n[k::sessionToolActions]));
  }
  if (f.canControl && f.loggedIn && !f.peerTrusted)
    out.push_back(tool(SessionCommand::link, VxIconKind::link, l10n[k::sessionToolLink]));
  out.push_back(tool(SessionCommand::screenshot, VxIconKind::crop, l10n[k::sessionToolScreenshot]));
  if (offersClipboard(f)) out.push_back(clipboard(l10n, f));
  out.push_back(tool(SessionCommand::actualSize, VxIconKind::search, l10n[k::sessionToolActualSize], f.actualSize));
  out.push_back(tool(SessionCommand::fullscreen, VxIconKind::expand,
                     l10n[f.fullscreen ? k::sessionToolExitFullscreen : k::sessionToolFullscreen], f.fullscreen));
  return out;
}

std::vector<SessionTool> floating(const L10n& l10n, const SessionFacts& f) {
  std::vector<SessionTool> out;
  if (f.has(SessionRight::control)) out.push_back(viewControl(l10n, f));
  if (f.screenCount > 1) out.push_back(screen(l10n, f));
  out.push_back(quality(l10n, f));
  if (f.has(SessionRight::files))
    out.push_back(tool(SessionCommand::files, VxIconKind::folder, l10n[k::sessionToolFiles]));
  auto chat = tool(SessionCommand::chat, VxIconKind::chat, l10n[k::sessionToolChat], f.floatingChatOpen);
  if (!f.floatingChatOpen) chat.badge = f.unreadChat;
  out.push_back(chat);
  auto mic = tool(SessionCommand::microphone, VxIconKind::microphone, l10n[k::sessionToolMicrophone], f.micOn);
  mic.live = f.micOn;
  out.push_back(mic);
  auto camera = tool(SessionCommand::camera, VxIconKind::camera, l10n[k::sessionToolCamera], f.cameraOn);
  camera.live = f.cameraOn;
  out.push_back(camera);
  out.push_back(tool(SessionCommand::screenshot, VxIconKind::crop, l10n[k::sessionToolScreenshot]));
  if (f.canControl) {
    if (f.privacyOffered)
      out.push_back(tool(SessionCommand::privacy, VxIconKind::shield, l10n[k::sessionToolPrivacy], f.privacyOn));
    out.push_back(tool(SessionCommand::lock, VxIconKind::lock, l10n[k::sessionToolLock]));
    out.push_back(tool(SessionCommand::actions, VxIconKind::bolt, l10n[k::sessionToolActions]));
  }
  if (f.has(SessionRight::record)) out.push_back(record(l10n, f));
  if (offersClipboard(f)) out.push_back(clipboard(l10n, f));
  auto end = tool(SessionCommand::end, VxIconKind::power, l10n[k::endSession]);
  end.danger = true;
  out.push_back(end);
  return out;
}

}  // namespace session_tools
}  // namespace vx
