// SPDX-License-Identifier: GPL-3.0-or-later
// FakeHttpTransport: an HttpTransport that records every request and answers
// from a script. By default each request is answered at once by the next
// scripted reply (or by `fallback` when the script is empty); with hold(true)
// requests wait in pending() until the test answers them, which is how tests
// make answers overlap. Main thread only.
#pragma once

#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/services/account/http/http_transport.h"
#include "base/completer.h"
#include "base/json.h"

namespace vx::test {

class FakeHttpTransport : public HttpTransport {
 public:
  // One scripted outcome: an answer, or an error raised instead.
  struct Reply {
    HttpResponse response;
    std::exception_ptr error;
  };
  struct Pending {
    HttpRequest request;
    Completer<HttpResponse> answer;
  };

  // An answer with a JSON body and "Content-Type: application/json".
  static HttpResponse json(int status, const Json& body, std::string reason = "");
  // An answer with the given raw body and Content-Type (none when empty).
  static HttpResponse raw(int status, std::string body, std::string contentType = "", std::string reason = "");

  void script(HttpResponse response) { script_.push_back({std::move(response), nullptr}); }
  void scriptError(std::exception_ptr error) { script_.push_back({{}, std::move(error)}); }
  // Answers requests when the script is empty; by default 200 with {}.
  std::function<Reply(const HttpRequest&)> fallback;

  void hold(bool on) { hold_ = on; }
  std::deque<Pending>& pending() { return pending_; }
  // Answers (and removes) the oldest held request.
  HttpRequest answerNext(HttpResponse response);

  const std::vector<HttpRequest>& requests() const { return requests_; }
  // Requests whose URL ends with `pathSuffix`.
  std::size_t countRequests(const std::string& pathSuffix) const;
  bool disposed() const { return disposed_; }

  Task<HttpResponse> send(HttpRequest request) override;
  // Held requests fail with CancelledError, like the real transport's.
  void dispose() override;

 private:
  std::deque<Reply> script_;
  std::deque<Pending> pending_;
  std::vector<HttpRequest> requests_;
  bool hold_ = false;
  bool disposed_ = false;
};

}  // namespace vx::test
