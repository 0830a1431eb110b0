// SPDX-License-Identifier: GPL-3.0-or-later
// HttpTransport: the seam between the account service clients (the API client
// and the usage counters) and the network. One request in, one complete
// answer out; any HTTP status is an answer, only a failure to get an answer
// (refused connection, TLS failure, bad URL, cancellation) is raised. The
// real implementation runs on libsoup; tests use a fake that records requests
// and plays scripted answers. Main thread only.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/task.h"

namespace vx {

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest {
  std::string method;  // "GET", "POST", "PATCH", "PUT", "DELETE"
  std::string url;
  HttpHeaders headers;
  // No body at all (GET, a bare DELETE) is distinct from an empty body.
  std::optional<std::string> body;

  // The first header of that name (names compare case-insensitively).
  std::optional<std::string> header(std::string_view name) const;
};

struct HttpResponse {
  int status = 0;
  std::string reasonPhrase;
  HttpHeaders headers;
  std::string body;  // raw bytes, in whatever character set the server used

  std::optional<std::string> header(std::string_view name) const;
};

// No answer could be had: the connection failed, TLS was refused, the URL is
// not one we may use. The text is the network library's own message.
class NetworkError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class HttpTransport {
 public:
  virtual ~HttpTransport() = default;

  // Sends one request. Raises NetworkError when no answer arrives and
  // CancelledError once the transport is disposed.
  virtual Task<HttpResponse> send(HttpRequest request) = 0;
  // Cancels every request in flight; later sends raise CancelledError.
  virtual void dispose() = 0;
};

}  // namespace vx
