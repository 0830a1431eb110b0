// SPDX-License-Identifier: GPL-3.0-or-later
// HttpRouter: the REST side of vexel-server. Routes are a method and a path
// pattern whose "{name}" segments capture text ("/v1/devices/{id}"); handlers
// are coroutines so that slow work (password hashing, storage) can suspend
// without blocking other requests. Independent of libsoup: VexelServer turns
// libsoup messages into HttpRequest and back. Error answers are the JSON
// object {"code", "message"}. Main thread only.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "base/json.h"
#include "base/task.h"

namespace vx::server {

struct HttpRequest {
  std::string method;  // "GET", "POST", ...
  std::string path;
  std::map<std::string, std::string> params;  // captured "{name}" segments
  std::map<std::string, std::string> query;
  std::map<std::string, std::string> headers;  // names in lower case
  std::string body;
  std::string remoteAddress;

  // The header's value, "" when absent; name in any case.
  std::string header(const std::string& name) const;
  // "a=1&b=x%20y" as {a: "1", b: "x y"}; the first value of a repeated key.
  static std::map<std::string, std::string> parseQuery(const std::string& text);
};

struct HttpResponse {
  int status = 200;
  std::string contentType = "application/json";
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;

  static HttpResponse json(int status, const Json& body);
  // {"code": code, "message": message} with the given status.
  static HttpResponse error(int status, const std::string& code, const std::string& message);
};

class HttpRouter {
 public:
  using Handler = std::function<Task<HttpResponse>(HttpRequest)>;

  // Adds a route; a later route never shadows an earlier one for the same
  // method and pattern (the first added wins).
  void add(std::string method, std::string pattern, Handler handler);

  // Runs the matching handler. No pattern matches: 404 "not_found"; a pattern
  // matches under other methods only: 405 "method_not_allowed" with "Allow";
  // a handler that throws: 500 "internal" (the error is logged, not sent).
  Task<HttpResponse> dispatch(HttpRequest request) const;

 private:
  struct Route {
    std::string method;
    std::vector<std::string> segments;  // "{name}" captures
    Handler handler;
  };
  static std::vector<std::string> split(const std::string& path);
  static bool match(const Route& route, const std::vector<std::string>& parts,
                    std::map<std::string, std::string>& params);
  static Task<HttpResponse> run(Handler handler, HttpRequest request);

  std::vector<Route> routes_;
};

}  // namespace vx::server
