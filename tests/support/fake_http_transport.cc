// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/fake_http_transport.h"

#include <stdexcept>

#include "base/errors.h"

namespace vx::test {

// Records requests and picks each answer by precedence: hold, then script, then fallback, then a
// plain 200. A held request waits on a Completer in pending_, which answerNext() completes oldest
// first and dispose() fails. Once disposed, send() throws before recording anything.
HttpResponse FakeHttpTransport::json(int status, const Json& body, std::string reason) {
  return raw(status, body.dump(), "application/json", std::move(reason));
}

HttpResponse FakeHttpTransport::raw(int status, std::string body, std::string contentType, std::string reason) {
  HttpResponse r;
  r.status = status;
  r.reasonPhrase = std::move(reason);
  if (!contentType.empty()) r.headers.emplace_back("Content-Type", std::move(contentType));
  r.body = std::move(body);
  return r;
}

HttpRequest FakeHttpTransport::answerNext(HttpResponse response) {
  if (pending_.empty()) throw std::logic_error("fake http: no request is waiting");
  // Taken off the queue before it is answered, so the queue is already right if the answer leads
  // to another send.
  Pending p = std::move(pending_.front());
  pending_.pop_front();
  p.answer.complete(std::move(response));
  return p.request;
}

std::size_t FakeHttpTransport::countRequests(const std::string& pathSuffix) const {
  std::size_t n = 0;
  for (const auto& r : requests_) {
    // The size check keeps the subtraction from wrapping on short URLs. For a 20-character URL and
    // a 6-character suffix, the comparison starts at 14.
    if (r.url.size() >= pathSuffix.size() &&
        r.url.compare(r.url.size() - pathSuffix.size(), pathSuffix.size(), pathSuffix) == 0) {
      ++n;
    }
  }
  return n;
}

void FakeHttpTransport::dispose() {
  disposed_ = true;
  std::deque<Pending> held = std::move(pending_);
  for (auto& p : held) p.answer.fail(CancelledError());
}

Task<HttpResponse> FakeHttpTransport::send(HttpRequest request) {
  if (disposed_) throw CancelledError();
  requests_.push_back(request);
  if (hold_) {
    Completer<HttpResponse> answer;
    // The queue gets a copy of the Completer; completing that copy ends the wait below.
    pending_.push_back({std::move(request), answer});
    co_return co_await answer;
  }
  Reply reply;
  if (!script_.empty()) {
    reply = std::move(script_.front());
    script_.pop_front();
  } else if (fallback) {
    reply = fallback(request);
  } else {
    reply.response = json(200, Json::object(), "OK");
  }
  // An error wins over whatever response the reply also carries.
  if (reply.error) std::rethrow_exception(reply.error);
  co_return reply.response;
}

}  // namespace vx::test
