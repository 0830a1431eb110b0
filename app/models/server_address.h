// SPDX-License-Identifier: GPL-3.0-or-later
// ServerAddress: where a device finds its service: the signaling service's
// WebSocket URL, the account service's base URL (ending in "/v1") and,
// optionally, the SHA-256 fingerprint of a self-hosted server's certificate
// to trust (CertificatePin). Several sources may name one, strongest first:
// the settings screen, the provisioning file, the system file
// /etc/vexel/vexel.conf, the environment, the compiled default. Any thread.
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace vx {

struct ServerAddress {
  std::string signalingUrl;       // empty: not named by this source
  std::string apiUrl;             // empty: not named by this source
  std::string certificateSha256;  // empty: no pin

  // True when this source names a server at all.
  bool names() const { return !signalingUrl.empty() || !apiUrl.empty(); }
  bool operator==(const ServerAddress&) const = default;
};

// The server of the first source, strongest first, that names one; a URL it
// leaves out comes from the next sources that have it. The fingerprint is
// the chosen source's own (a pin never carries over to another source's
// server).
ServerAddress chooseServer(std::initializer_list<ServerAddress> sources);

// The form a link carries a server in: "HOST" or "HOST:PORT" of a server
// whose signaling is wss://HOST[:PORT]/v1/ws and whose account service is
// https://HOST[:PORT]/v1 (one vexel-server); empty for any other layout.
std::string linkFormOf(const ServerAddress& address);
// The server a link's "HOST[:PORT]" names (TLS only: a link never selects a
// plain connection, and carries no certificate pin); none when the text is
// not a host with an optional port.
std::optional<ServerAddress> serverFromLinkForm(std::string_view text);

// The server named by the system file's text, a key file:
//   [server]
//   signaling_url=wss://vexel.example.org/v1/ws
//   api_url=https://vexel.example.org/v1
//   certificate_sha256=AB:CD:...
// Nothing for a text that is not a key file or has no [server] group.
ServerAddress parseSystemServerFile(const std::string& text);

}  // namespace vx
