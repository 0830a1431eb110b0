// SPDX-License-Identifier: GPL-3.0-or-later
// The control channel's message set as JSON: one builder per message sent,
// with the keys in their wire order, and the readers of the fields that need
// more than the common JSON rules. Numbers are read by value, not by JSON
// type: a peer may send 0 or 1 for a real number and 3.0 for an integer.
//
// Builders are plain functions on purpose: the protocol's coroutines call
// them instead of building JSON objects in place.
// Stateless free functions; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.h"
#include "base/json.h"
#include "protocol/control/remote_cursor.h"
#include "protocol/control/screen_info.h"
#include "protocol/enums.h"

namespace vx::control {

// --- Sent by the client ---------------------------------------------------
Json hello();
Json mouseMove(double x, double y);
Json mouseButton(MouseButton button, bool down, double x, double y);
Json wheel(double x, double y, double dx, double dy);
Json key(std::int64_t code, const std::optional<std::string>& text, const std::vector<std::string>& mods, bool down);
Json keyCombo(const std::string& name);
Json selectScreen(std::int64_t index);
Json quality(QualityMode mode);
Json privacy(bool on);
Json screenshot();
Json record(bool on);
Json linkRequest();
Json linked();

// --- Sent by the host -----------------------------------------------------
// privacyScreen: whether the host can blank its own monitors while its
// picture still reaches the client (absent from older hosts: taken as yes).
Json hostInfo(const std::string& platform, bool privacyScreen);
Json screens(const std::vector<ScreenInfo>& screens);
Json rights(const std::vector<SessionRight>& rights);
Json cursor(std::int64_t id, const RemoteCursor& cursor);
Json screenshotData(ByteView png);
Json linkToken(const std::optional<std::string>& token);

// --- Sent by both ---------------------------------------------------------
Json clipboard(const std::string& text);
Json chat(const std::string& text, std::int64_t ts);
Json end(const std::string& reason);

// UTF-8 JSON text of a message. Text that is not valid UTF-8 (clipboard
// content can be anything) is sent with replacement characters instead of
// failing the send.
std::string encode(const Json& message);

// --- Readers --------------------------------------------------------------
// "t", or "" when absent or not text.
std::string messageType(const Json& message);
// "button"; anything but "right" or "middle" counts as left.
MouseButton readButton(const Json& message);
// "mode"; an unknown or missing name gives balanced.
QualityMode readQualityMode(const Json& message);
// "text": the text, or nothing when it is absent, null or not text.
std::optional<std::string> readKeyText(const Json& message);
// "mods": each element turned into text (absent gives none).
std::vector<std::string> readMods(const Json& message);
// "refused" is exactly the boolean true.
bool isRefused(const Json& message);
// The cursor of a "cursor" message; nothing when "id", "w", "h", "hx",
// "hy" or "png" is missing or malformed ("sw" is 0 when absent or malformed).
std::optional<RemoteCursor> readCursor(const Json& message);

// Standard padded Base64.
std::string encodeBase64(ByteView bytes);
// Strict standard Base64 (alphabet, length, padding); JsonDecodeError
// "malformed Base64" otherwise.
Bytes decodeBase64(std::string_view text);

}  // namespace vx::control
