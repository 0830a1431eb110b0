// SPDX-License-Identifier: GPL-3.0-or-later
// The client's side of the control channel: how each message from the host
// updates the session state. The client checks no rights: the host decides
// what it sends.

#include <utility>

#include "app/services/session/control/session_control.h"
#include "base/json_read.h"
#include "base/scheduler.h"
#include "protocol/control/control_messages.h"
#include "protocol/signaling/signaling_values.h"

namespace vx {

Task<void> SessionControl::runClientAction(std::string type, Json message) {
  auto self = shared_from_this();
  if (type == "host_info") {
    remotePlatform_ = readString(message, "platform");
    remotePrivacyScreen_ = readBool(message, "privacy_screen", true);
    context_.notifyObservers();
  } else if (type == "screens") {
    std::vector<ScreenInfo> screens;
    if (const Json* items = readArray(message, "items")) {
      for (const Json& item : *items) screens.push_back(ScreenInfo::fromJson(item));
    }
    context_.updateState([&screens](SessionState& state) { state.screens = std::move(screens); });
  } else if (type == "rights") {
    clientRights(message);
  } else if (type == "cursor") {
    clientCursor(message);
  } else if (type == "clipboard") {
    co_await receiveClipboard(std::move(message));
  } else if (type == "chat") {
    receiveChat(message);
  } else if (type == "screenshot_data") {
    clientScreenshotData(message);
  } else if (type == "link_token") {
    clientLinkToken(message);
  } else if (type == "end") {
    co_await context_.end("ended_by_host", false);
  }
  // Any other type is not for the client: ignored.
}

void SessionControl::clientRights(const Json& message) {
  std::vector<SessionRight> named = readRights(message, "rights");
  context_.updateState([&named](SessionState& state) {
    // The host may narrow what this side asked for, never widen it.
    state.rights = state.requestedRights ? withinRequest(*state.requestedRights, named) : std::move(named);
    // Granting control does not end a view-only choice the user made;
    // withdrawing it stops input at once.
    if (!state.hasRight(SessionRight::control)) state.viewOnly = true;
  });
}

void SessionControl::clientCursor(const Json& message) {
  auto cursor = control::readCursor(message);
  if (!cursor) return;  // a malformed cursor is ignored, not an error
  remoteCursor_ = std::move(*cursor);
  context_.notifyObservers();
}

void SessionControl::clientScreenshotData(const Json& message) {
  // Taken while one is asked for: within the wait after the request, or
  // the rest of an image whose first part came within it.
  const auto wait = std::chrono::duration_cast<std::chrono::microseconds>(kScreenshotWait).count();
  const bool asked =
      screenshotAskedAt_ && (screenshotParts_.pending() || nowMonotonicMicros() - *screenshotAskedAt_ < wait);
  if (!asked) return;
  if (auto image = screenshotParts_.add(message)) {
    screenshotAskedAt_.reset();
    context_.emitScreenshot(*image);
  }
}

void SessionControl::clientLinkToken(const Json& message) {
  // Read before the pending request is taken, so that a malformed answer
  // leaves it waiting for a good one or its time limit.
  const bool refused = control::isRefused(message);
  std::optional<std::string> token = readOptionalString(message, "device_token");
  link_.answer(refused ? std::nullopt : std::move(token));
}

}  // namespace vx
