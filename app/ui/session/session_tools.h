// SPDX-License-Identifier: GPL-3.0-or-later
// SessionTools: which commands the session screen offers, in which order,
// and how each looks (label, icon, active, badge), for the toolbar and for
// the floating session control, computed from a snapshot of the session's
// facts. The widgets only draw the list and run the chosen command. Pure;
// main thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/ui/common/vx_icon.h"
#include "protocol/enums.h"

namespace vx {

class L10n;

enum class SessionCommand {
  viewControl,
  screen,
  quality,
  files,
  chat,
  microphone,
  camera,
  ctrlAltDel,
  record,
  privacy,
  actions,
  link,
  screenshot,
  clipboard,
  actualSize,
  fullscreen,
  lock,
  end,
};

// The side panel beside the remote view.
enum class SessionPanel { none, files, chat };

struct SessionFacts {
  std::vector<SessionRight> rights;
  bool viewOnly = false;
  bool canControl = false;
  std::size_t screenCount = 0;
  std::int64_t screenIndex = 0;
  QualityMode quality = QualityMode::balanced;
  std::int64_t unreadChat = 0;
  bool micOn = false;
  bool cameraOn = false;
  bool recording = false;
  bool privacyOn = false;
  bool privacyOffered = true;     // the host can carry out the privacy screen
  bool clipboardSharing = false;  // this side's clipboard goes to the host
  bool loggedIn = false;
  bool peerTrusted = false;  // the peer's ID is a key of the account's trusted devices
  SessionPanel panel = SessionPanel::none;
  bool floatingChatOpen = false;
  bool actualSize = false;  // the host's screen at one pixel per pixel, scrolling
  bool fullscreen = false;

  bool has(SessionRight r) const;
};

struct SessionTool {
  SessionCommand command;
  VxIconKind icon;
  std::string label;
  bool active = false;
  std::int64_t badge = 0;
  bool danger = false;  // floating list only
  bool live = false;    // floating list only: a stream is on
};

namespace session_tools {
std::vector<SessionTool> toolbar(const L10n& l10n, const SessionFacts& f);
std::vector<SessionTool> floating(const L10n& l10n, const SessionFacts& f);
}  // namespace session_tools

}  // namespace vx
