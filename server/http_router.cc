// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/http_router.h"

#include <glib.h>

#include "base/json_write.h"
#include "base/log.h"

namespace vx::server {

std::string HttpRequest::header(const std::string& name) const {
  gchar* lower = g_ascii_strdown(name.c_str(), -1);
  // The keys of the map must already be in lower case; only the name asked for is converted here.
  auto it = headers.find(lower);
  g_free(lower);
  return it == headers.end() ? std::string() : it->second;
}

std::map<std::string, std::string> HttpRequest::parseQuery(const std::string& text) {
  std::map<std::string, std::string> out;
  // "+" becomes a space before the percent escapes are decoded, so an escaped plus survives:
  // "a%2Bb+c" gives "a+b c". The other order would turn both into spaces.
  auto decode = [](const std::string& part) {
    std::string plus = part;
    for (auto& ch : plus)
      if (ch == '+') ch = ' ';
    gchar* raw = g_uri_unescape_string(plus.c_str(), nullptr);
    // GLib returns null for a malformed escape; the part then counts as empty text.
    std::string value = raw ? raw : "";
    g_free(raw);
    return value;
  };
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('&', start);
    if (end == std::string::npos) end = text.size();
    const std::string pair = text.substr(start, end - start);
    if (!pair.empty()) {
      const auto eq = pair.find('=');
      // emplace() leaves an existing key alone, which keeps the first value. A pair without "=" is
      // a key with an empty value.
      out.emplace(decode(pair.substr(0, eq)), eq == std::string::npos ? "" : decode(pair.substr(eq + 1)));
    }
    start = end + 1;
  }
  return out;
}

HttpResponse HttpResponse::json(int status, const Json& body) {
  HttpResponse r;
  r.status = status;
  r.body = dumpJson(body);
  return r;
}

HttpResponse HttpResponse::error(int status, const std::string& code, const std::string& message) {
  Json j = Json::object();
  j["code"] = code;
  j["message"] = message;
  return json(status, j);
}

void HttpRouter::add(std::string method, std::string pattern, Handler handler) {
  routes_.push_back(Route{std::move(method), split(pattern), std::move(handler)});
}

std::vector<std::string> HttpRouter::split(const std::string& path) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    // Empty pieces are dropped, so "/v1//devices/" and "/v1/devices" give the same two segments
    // and "/" gives none.
    if (end > start) parts.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

bool HttpRouter::match(const Route& route, const std::vector<std::string>& parts,
                       std::map<std::string, std::string>& params) {
  if (route.segments.size() != parts.size()) return false;
  // Captures are gathered aside, so params stays untouched when a later segment fails to match.
  std::map<std::string, std::string> found;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const std::string& seg = route.segments[i];
    // A name needs at least one character; "{}" is compared as plain text.
    if (seg.size() > 2 && seg.front() == '{' && seg.back() == '}') {
      found[seg.substr(1, seg.size() - 2)] = parts[i];
    } else if (seg != parts[i]) {
      return false;
    }
  }
  params = std::move(found);
  return true;
}

Task<HttpResponse> HttpRouter::run(Handler handler, HttpRequest request) {
  // Handler and request are parameters, so they live in this frame for as
  // long as the handler's coroutine may suspend.
  try {
    // Awaiting inside the try block also catches what the handler throws after it has been
    // suspended.
    co_return co_await handler(std::move(request));
  } catch (const std::exception& e) {
    log(LogLevel::kError, std::string("http handler failed: ") + e.what());
  } catch (...) {
    log(LogLevel::kError, "http handler failed");
  }
  co_return HttpResponse::error(500, "internal", "internal error");
}

Task<HttpResponse> HttpRouter::dispatch(HttpRequest request) const {
  const auto parts = split(request.path);
  std::string allowed;
  for (const auto& route : routes_) {
    std::map<std::string, std::string> params;
    if (!match(route, parts, params)) continue;
    // A path match under another method does not end the search: with GET and then POST on one
    // path, a POST request passes the first route and runs the second. The methods passed over are
    // kept for the Allow header.
    if (route.method != request.method) {
      if (allowed.find(route.method) == std::string::npos) allowed += (allowed.empty() ? "" : ", ") + route.method;
      continue;
    }
    request.params = std::move(params);
    // run() takes the handler by value, so the running request holds its own copy apart from
    // routes_.
    co_return co_await run(route.handler, std::move(request));
  }
  if (!allowed.empty()) {
    auto r = HttpResponse::error(405, "method_not_allowed", "method not allowed");
    r.headers.emplace_back("Allow", allowed);
    co_return r;
  }
  co_return HttpResponse::error(404, "not_found", "not found");
}

}  // namespace vx::server
