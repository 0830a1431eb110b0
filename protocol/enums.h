// SPDX-License-Identifier: GPL-3.0-or-later
// The enumerations shared across the application. The storage and wire form
// of every value is its name exactly as written in the tables below (except
// SessionDirection inside session records, see session_record.h).
//
// toName(value) gives the name; enumFromName<E>(name) gives the value with
// exactly that name (case-sensitive) or nullopt; allValues<E>() lists the
// values in declaration order. Stateless; any thread.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vx {

// Rights a session can carry, in their canonical order.
enum class SessionRight { control, files, clipboard, audio, record };
// host: this device is seen and controlled; client: it views and controls.
enum class SessionRole { host, client };
enum class SessionDirection { incoming, outgoing };
// Three groups in this order: before connection (idle .. connecting),
// live (connected, reconnecting), final (ended, failed).
enum class SessionPhase { idle, requesting, waitingAcceptance, connecting, connected, reconnecting, ended, failed };
enum class QualityMode { fluid, balanced, quality };
enum class Transport { p2p, relay, unknown };
enum class MouseButton { left, right, middle };
enum class TransferDirection { upload, download };
enum class TransferStatus { pending, running, done, failed, cancelled };
// Outcome of checking an incoming request's proof.
enum class ProofResult { invalid, session, permanent, trusted };
enum class SignalingStatus { disconnected, connecting, connected };

// Name tables, one per enumeration, in declaration order.
template <class E>
struct EnumNames;

#define VX_ENUM_NAMES(E, ...)                                                \
  template <>                                                                \
  struct EnumNames<E> {                                                      \
    static constexpr std::pair<E, std::string_view> table[] = {__VA_ARGS__}; \
  };

VX_ENUM_NAMES(SessionRight, {SessionRight::control, "control"}, {SessionRight::files, "files"},
              {SessionRight::clipboard, "clipboard"}, {SessionRight::audio, "audio"}, {SessionRight::record, "record"})
VX_ENUM_NAMES(SessionRole, {SessionRole::host, "host"}, {SessionRole::client, "client"})
VX_ENUM_NAMES(SessionDirection, {SessionDirection::incoming, "incoming"}, {SessionDirection::outgoing, "outgoing"})
VX_ENUM_NAMES(SessionPhase, {SessionPhase::idle, "idle"}, {SessionPhase::requesting, "requesting"},
              {SessionPhase::waitingAcceptance, "waitingAcceptance"}, {SessionPhase::connecting, "connecting"},
              {SessionPhase::connected, "connected"}, {SessionPhase::reconnecting, "reconnecting"},
              {SessionPhase::ended, "ended"}, {SessionPhase::failed, "failed"})
VX_ENUM_NAMES(QualityMode, {QualityMode::fluid, "fluid"}, {QualityMode::balanced, "balanced"},
              {QualityMode::quality, "quality"})
VX_ENUM_NAMES(Transport, {Transport::p2p, "p2p"}, {Transport::relay, "relay"}, {Transport::unknown, "unknown"})
VX_ENUM_NAMES(MouseButton, {MouseButton::left, "left"}, {MouseButton::right, "right"}, {MouseButton::middle, "middle"})
VX_ENUM_NAMES(TransferDirection, {TransferDirection::upload, "upload"}, {TransferDirection::download, "download"})
VX_ENUM_NAMES(TransferStatus, {TransferStatus::pending, "pending"}, {TransferStatus::running, "running"},
              {TransferStatus::done, "done"}, {TransferStatus::failed, "failed"},
              {TransferStatus::cancelled, "cancelled"})
VX_ENUM_NAMES(ProofResult, {ProofResult::invalid, "invalid"}, {ProofResult::session, "session"},
              {ProofResult::permanent, "permanent"}, {ProofResult::trusted, "trusted"})
VX_ENUM_NAMES(SignalingStatus, {SignalingStatus::disconnected, "disconnected"},
              {SignalingStatus::connecting, "connecting"}, {SignalingStatus::connected, "connected"})

#undef VX_ENUM_NAMES

template <class E>
constexpr std::string_view toName(E value) {
  for (const auto& [v, name] : EnumNames<E>::table) {
    if (v == value) return name;
  }
  return {};
}

template <class E>
constexpr std::optional<E> enumFromName(std::string_view name) {
  for (const auto& [v, n] : EnumNames<E>::table) {
    if (n == name) return v;
  }
  return std::nullopt;
}

template <class E>
constexpr auto allValues() {
  constexpr std::size_t n = std::size(EnumNames<E>::table);
  std::array<E, n> out{};
  for (std::size_t i = 0; i < n; ++i) out[i] = EnumNames<E>::table[i].first;
  return out;
}

// A right from its name; nullopt for an unknown name.
std::optional<SessionRight> sessionRightFromName(std::string_view name);
// A transport from its name; an unknown name gives Transport::unknown.
Transport transportFromName(std::string_view name);

// Rights from their names, in the given order; unknown names are dropped.
std::vector<SessionRight> rightsFromNames(const std::vector<std::string>& names);
std::vector<std::string> rightNames(const std::vector<SessionRight>& rights);
// The rights' names joined by "," ("control,files,clipboard").
std::string joinRightNames(const std::vector<SessionRight>& rights);

// Phase groups.
constexpr bool isBeforeConnection(SessionPhase p) { return p <= SessionPhase::connecting; }
constexpr bool isLive(SessionPhase p) { return p == SessionPhase::connected || p == SessionPhase::reconnecting; }
constexpr bool isFinal(SessionPhase p) { return p == SessionPhase::ended || p == SessionPhase::failed; }

}  // namespace vx
