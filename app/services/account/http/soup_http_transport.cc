// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/services/account/http/soup_http_transport.h"

#include <memory>
#include <string>

#include "app/services/account/http/url_policy.h"
#include "base/completer.h"
#include "base/errors.h"

namespace vx {

namespace {

// One request in flight: owned by libsoup's callback from the moment the
// request starts until it answers (cancellation included).
struct PendingCall {
  // Shares its outcome with the copy that send() awaits, so the coroutine resumes when onAnswered
  // settles this one.
  Completer<HttpResponse> result;
  // Kept because the finish call returns only the body; status, headers and any pin refusal are
  // read from the message.
  GObjectPtr<SoupMessage> message;
  // Taken from the transport's lifetime, so the callback can tell that the transport has ended
  // without touching it.
  WeakToken owner;
};

HttpResponse readResponse(SoupMessage* message, GBytes* body) {
  HttpResponse response;
  response.status = static_cast<int>(soup_message_get_status(message));
  const char* reason = soup_message_get_reason_phrase(message);
  // HTTP/2 carries no reason phrase; the standard one stands in for it.
  response.reasonPhrase = reason && *reason ? reason : soup_status_get_phrase(static_cast<unsigned>(response.status));
  SoupMessageHeadersIter iter;
  soup_message_headers_iter_init(&iter, soup_message_get_response_headers(message));
  const char* name = nullptr;
  const char* value = nullptr;
  while (soup_message_headers_iter_next(&iter, &name, &value)) {
    // Repeated names stay as separate entries in the order received, and header() then finds the
    // first of them.
    response.headers.emplace_back(name, value);
  }
  if (body) {
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(body, &size));
    // An empty GBytes may give a null pointer, in which case the body simply stays empty.
    if (data) response.body.assign(data, size);
  }
  return response;
}

void onAnswered(GObject* source, GAsyncResult* result, gpointer data) {
  // Takes back the ownership that send() released, so the record is freed on every path out of
  // here.
  std::unique_ptr<PendingCall> call(static_cast<PendingCall*>(data));
  // No exception may leave into libsoup: every outcome goes to the completer.
  try {
    GError* error = nullptr;
    GBytes* body = soup_session_send_and_read_finish(SOUP_SESSION(source), result, &error);
    // A null body means no answer came; an HTTP error status still arrives with a body and goes
    // the normal way below.
    if (!body) {
      const bool cancelled = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
      auto refusal = CertificatePin::refusalText(G_OBJECT(call->message.get()));
      // The pin's own reason comes first, then the library's message. The text is copied because
      // the error is freed next.
      std::string text = refusal ? *refusal : error ? error->message : "request failed";
      g_clear_error(&error);
      // Once the transport has ended, any failure counts as a cancellation, even if libsoup
      // reports another error.
      if (cancelled || !call->owner.alive()) {
        call->result.fail(CancelledError());
      } else {
        call->result.fail(NetworkError(text));
      }
      return;
    }
    HttpResponse response = readResponse(call->message.get(), body);
    g_bytes_unref(body);
    call->result.complete(std::move(response));
  } catch (...) {
    call->result.completeError(std::current_exception());
  }
}

}  // namespace

SoupHttpTransport::SoupHttpTransport(std::shared_ptr<CertificatePin> pin)
    : session_(GObjectPtr<SoupSession>::adopt(soup_session_new())),
      cancellable_(GObjectPtr<GCancellable>::adopt(g_cancellable_new())),
      pin_(std::move(pin)) {}

SoupHttpTransport::~SoupHttpTransport() { dispose(); }

void SoupHttpTransport::dispose() {
  if (disposed_) return;
  disposed_ = true;
  // Ends the lifetime before cancelling, so callbacks that fail from here on already see a dead
  // owner.
  lifetime_.end();
  g_cancellable_cancel(cancellable_.get());
}

Task<HttpResponse> SoupHttpTransport::send(HttpRequest request) {
  if (disposed_) throw CancelledError();
  // The URL is checked before a message exists, so a refused address causes no network traffic.
  if (std::string problem = serviceUrlProblem(request.url); !problem.empty()) {
    throw NetworkError(problem);
  }
  auto message = GObjectPtr<SoupMessage>::adopt(soup_message_new(request.method.c_str(), request.url.c_str()));
  if (!message) throw NetworkError("invalid request URL");
  // Attached before sending, so that the pin is in place when the connection is made.
  if (pin_) CertificatePin::attach(pin_, G_OBJECT(message.get()));

  SoupMessageHeaders* headers = soup_message_get_request_headers(message.get());
  for (const auto& [name, value] : request.headers) {
    // Replaces instead of appending: if the request lists a name twice, the last value is the one
    // sent.
    soup_message_headers_replace(headers, name.c_str(), value.c_str());
  }
  if (request.body) {
    GBytes* bytes = g_bytes_new(request.body->data(), request.body->size());
    // A null content type keeps the Content-Type header set above.
    soup_message_set_request_body_from_bytes(message.get(), nullptr, bytes);
    g_bytes_unref(bytes);
  }

  auto call = std::make_unique<PendingCall>();
  call->message = message;
  call->owner = lifetime_.token();
  // Copied out before the record is handed over, because onAnswered deletes the record and the
  // coroutine still needs something to await.
  Completer<HttpResponse> result = call->result;
  soup_session_send_and_read_async(session_.get(), message.get(), G_PRIORITY_DEFAULT, cancellable_.get(), &onAnswered,
                                   call.release());
  co_return co_await result;
}

}  // namespace vx
