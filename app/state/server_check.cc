// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/state/server_check.h"

#include "app/services/account/http/soup_http_transport.h"
#include "app/services/account/http/url_policy.h"
#include "app/services/signaling/net/soup_web_socket_connector.h"
#include "base/completer.h"
#include "base/errors.h"
#include "base/text.h"
#include "protocol/signaling/signaling_messages.h"

namespace vx {
namespace {

// An address is tested in steps that stop at the first problem: the address rules, a health
// request over HTTP, then a ping over a WebSocket. Each step returns its problem as text, empty
// for success, and exceptions from the request or the connect become such text. Both service
// checks build their own transport around a pin made here from the address.
std::shared_ptr<CertificatePin> pinFor(const ServerAddress& address) {
  auto pin = std::make_shared<CertificatePin>();
  pin->set(address.certificateSha256);
  return pin;
}

Task<std::string> checkAccountService(ServerAddress address) {
  auto http = std::make_shared<SoupHttpTransport>(pinFor(address));
  HttpRequest request{.method = "GET", .url = address.apiUrl + "/health"};
  std::string problem;
  try {
    HttpResponse response = co_await http->send(std::move(request));
    if (response.status != 200) problem = "account service answered " + std::to_string(response.status);
  } catch (const std::exception& e) {
    problem = std::string("account service: ") + e.what();
  }
  // Reached after an answer and after a caught exception alike, so the transport is disposed of on
  // both paths.
  http->dispose();
  co_return problem;
}

Task<std::string> checkSignalingService(ServerAddress address) {
  SoupWebSocketConnector connector(pinFor(address));
  // The frame, error and close listeners each complete a copy of this, so the single wait below
  // depends on the copies sharing one result.
  Completer<std::string> outcome;
  std::shared_ptr<WebSocketChannel> channel;
  std::vector<Subscription> subs;
  try {
    channel = connector.connect(address.signalingUrl);
  } catch (const std::exception& e) {
    co_return std::string("signaling service: ") + e.what();
  }
  subs.push_back(channel->frames().listen([outcome](const WebSocketFrame& frame) mutable {
    try {
      // Before registering, the service answers a ping with "not_registered":
      // any message of the signaling protocol shows that it is one.
      SignalingMessage::decode(frame.data);
      outcome.complete("");
    } catch (const std::exception&) {
      outcome.complete("signaling service: unexpected answer");
    }
  }));
  subs.push_back(channel->errors().listen(
      [outcome](const WebSocketError& e) mutable { outcome.complete(std::string("signaling service: ") + e.what()); }));
  subs.push_back(
      channel->closed().listen([outcome](const Unit&) mutable { outcome.complete("signaling service: closed"); }));
  // Sent only once all three listeners are in place, so a quick answer or close is not missed.
  channel->send(SignalingMessage(PingMessage{}).encode());
  std::string problem;
  try {
    problem = co_await outcome.future(kServerCheckLimit);
  } catch (const TimeoutError&) {
    problem = "signaling service: no answer";
  }
  // Cancelled before closing, so the close made here does not reach the listeners; the result is
  // already in problem.
  for (auto& s : subs) s.cancel();
  co_await channel->close();
  co_return problem;
}

}  // namespace

Task<std::string> checkServer(ServerAddress address) {
  if (auto problem = serverAddressProblem(address); !problem.empty()) co_return problem;
  std::string problem = co_await checkAccountService(address);
  // The signaling service is contacted only after the account service passed, so one problem at
  // most is reported.
  if (problem.empty()) problem = co_await checkSignalingService(address);
  co_return problem;
}

}  // namespace vx
