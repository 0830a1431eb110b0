// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/soup/soup_transport.h"

#include <stdexcept>

#include "base/log.h"
#include "server/hub_events.h"
#include "server/soup/websocket_peer.h"

namespace vx::server {

namespace {

// IPv6 hosts get brackets so that the port stays distinct: ::1 with port 8080 becomes
// "[::1]:8080". A missing or non-inet address yields "unknown".
std::string addressText(GSocketAddress* address) {
  if (!address || !G_IS_INET_SOCKET_ADDRESS(address)) return "unknown";
  auto* inet = G_INET_SOCKET_ADDRESS(address);
  gchar* ip = g_inet_address_to_string(g_inet_socket_address_get_address(inet));
  std::string host = ip;
  g_free(ip);
  if (host.find(':') != std::string::npos) host = "[" + host + "]";
  return host + ":" + std::to_string(g_inet_socket_address_get_port(inet));
}

// Holds the message while a handler runs and notes when libsoup is done
// with it (client gone), so a late answer is not written to it.
struct PendingHttp {
  // An own reference, so the message outlives the wait in answerHttp() even when libsoup has
  // dropped its own.
  GObjectPtr<SoupServerMessage> msg;
  bool finished = false;
  gulong handler = 0;
};

void applyResponse(SoupServerMessage* msg, const HttpResponse& r) {
  soup_server_message_set_status(msg, static_cast<guint>(r.status), nullptr);
  auto* headers = soup_server_message_get_response_headers(msg);
  for (const auto& [name, value] : r.headers) soup_message_headers_replace(headers, name.c_str(), value.c_str());
  // The body is copied because the response may be gone before libsoup writes it out.
  soup_server_message_set_response(msg, r.contentType.c_str(), SOUP_MEMORY_COPY, r.body.data(), r.body.size());
}

// Waits for the router's answer, then writes it and resumes the message that serveHttp() paused.
// The parameters are taken by value because they must live in the coroutine frame across the wait.
Task<void> answerHttp(std::shared_ptr<PendingHttp> pending, Task<HttpResponse> work, WeakToken alive) {
  HttpResponse response = co_await std::move(work);
  SoupServerMessage* msg = pending->msg.get();
  // Disconnecting also runs the closure's destroy notify, which deletes the weak_ptr allocated in
  // serveHttp().
  if (pending->handler) g_signal_handler_disconnect(msg, pending->handler);
  pending->handler = 0;
  // A dead token means the transport has ended, finished that the client has gone; either way the
  // answer is dropped.
  if (!alive.alive() || pending->finished) co_return;
  applyResponse(msg, response);
  soup_server_message_unpause(msg);
}

}  // namespace

SoupTransport::SoupTransport(const ServerConfig& config, SignalingHub& hub, HttpRouter& router)
    : config_(config), hub_(hub), router_(router) {
  SoupServer* server = nullptr;
  if (config_.tlsEnabled()) {
    GError* error = nullptr;
    GTlsCertificate* cert =
        g_tls_certificate_new_from_files(config_.tlsCertPath.c_str(), config_.tlsKeyPath.c_str(), &error);
    if (!cert) {
      std::string msg = error ? error->message : "unknown error";
      g_clear_error(&error);
      throw std::runtime_error("cannot load TLS certificate: " + msg);
    }
    server = soup_server_new("server-header", "vexel-server", "tls-certificate", cert, nullptr);
    g_object_unref(cert);
  } else {
    server = soup_server_new("server-header", "vexel-server", nullptr);
  }
  soup_ = GObjectPtr<SoupServer>::adopt(server);
  // Frames are small JSON objects; compression would cost CPU per frame and
  // lets a small compressed frame inflate past the size limit.
  soup_server_remove_websocket_extension(server, SOUP_TYPE_WEBSOCKET_EXTENSION_DEFLATE);
  soup_server_add_websocket_handler(server, "/v1/ws", nullptr, nullptr, &SoupTransport::onWebSocket, this, nullptr);
  soup_server_add_handler(server, "/v1", &SoupTransport::onHttp, this, nullptr);
}

// Listening ends first; then the tokens handed out go dead, so an HTTP answer still being worked
// out is discarded in answerHttp().
SoupTransport::~SoupTransport() {
  stop();
  lifetime_.end();
}

void SoupTransport::start() {
  GError* error = nullptr;
  GSocketAddress* address =
      g_inet_socket_address_new_from_string(config_.listenHost.c_str(), static_cast<guint>(config_.listenPort));
  if (!address) throw std::runtime_error("invalid listen address: " + config_.listenHost);
  // Ends in a throw on every path, so the code after a call runs only on success. It copies the
  // error text before freeing it and releases the address, and the socket when there is one.
  auto fail = [&](GSocket* socket) {
    std::string msg = error ? error->message : "unknown error";
    g_clear_error(&error);
    if (socket) g_object_unref(socket);
    g_object_unref(address);
    throw std::runtime_error("cannot listen on " + config_.listenHost + ":" + std::to_string(config_.listenPort) +
                             ": " + msg);
  };
  // The socket is made here rather than by libsoup so that its accept queue
  // can hold a crowd of devices reconnecting at once (GLib's default is 10).
  GSocket* socket =
      g_socket_new(g_socket_address_get_family(address), G_SOCKET_TYPE_STREAM, G_SOCKET_PROTOCOL_TCP, &error);
  if (!socket) fail(nullptr);
  // Has to be set before g_socket_listen() to take effect.
  g_socket_set_listen_backlog(socket, 1024);
  // TRUE lets a restarted server bind while old connections on the port are still in TIME_WAIT.
  if (!g_socket_bind(socket, address, TRUE, &error) || !g_socket_listen(socket, &error)) fail(socket);
  g_object_unref(address);
  const auto options = config_.tlsEnabled() ? SOUP_SERVER_LISTEN_HTTPS : SoupServerListenOptions(0);
  const gboolean ok = soup_server_listen_socket(soup_.get(), socket, options, &error);
  g_object_unref(socket);
  if (!ok) {
    std::string msg = error ? error->message : "unknown error";
    g_clear_error(&error);
    throw std::runtime_error("cannot serve on " + config_.listenHost + ": " + msg);
  }
  // The port is read back from the socket because a configured 0 lets the system choose one;
  // port() then reports the real number, say 49152, instead of 0.
  GSList* listeners = soup_server_get_listeners(soup_.get());
  if (listeners) {
    GSocketAddress* local = g_socket_get_local_address(G_SOCKET(listeners->data), nullptr);
    if (local) {
      port_ = g_inet_socket_address_get_port(G_INET_SOCKET_ADDRESS(local));
      g_object_unref(local);
    }
  }
  g_slist_free(listeners);
}

void SoupTransport::stop() {
  // The destructor calls stop() again after an explicit stop; the flag turns that second call into
  // a no-op.
  if (stopped_) return;
  stopped_ = true;
  if (soup_) soup_server_disconnect(soup_.get());
}

// Called from libsoup's C code, which an exception must not unwind through, so it is caught and
// logged here.
void SoupTransport::onWebSocket(SoupServer*, SoupServerMessage* msg, const char*, SoupWebsocketConnection* conn,
                                gpointer data) {
  try {
    static_cast<SoupTransport*>(data)->acceptWebSocket(msg, conn);
  } catch (const std::exception& e) {
    log(LogLevel::kWarning, std::string("websocket accept failed: ") + e.what());
  }
}

void SoupTransport::acceptWebSocket(SoupServerMessage* msg, SoupWebsocketConnection* conn) {
  auto peer = WebSocketPeer::create(conn, addressText(soup_server_message_get_remote_address(msg)),
                                    config_.limits.maxFrameBytes, liveSockets_);
  // The callbacks are built with the hub's id, so the peer is opened first and its signals are
  // connected afterwards, in start().
  const ConnId id = hub_.open(peer);
  peer->start(hubEvents<WebSocketPeer::Events>(hub_, id, lifetime_.token()));
}

void SoupTransport::onHttp(SoupServer*, SoupServerMessage* msg, const char* path, GHashTable* query, gpointer data) {
  try {
    static_cast<SoupTransport*>(data)->serveHttp(msg, path, query);
  } catch (const std::exception& e) {
    log(LogLevel::kWarning, std::string("http request failed: ") + e.what());
    applyResponse(msg, HttpResponse::error(500, "internal", "internal error"));
  }
}

void SoupTransport::serveHttp(SoupServerMessage* msg, const char* path, GHashTable* query) {
  HttpRequest req;
  req.method = soup_server_message_get_method(msg);
  req.path = path ? path : "/";
  req.remoteAddress = addressText(soup_server_message_get_remote_address(msg));
  if (query) {
    GHashTableIter it;
    gpointer k = nullptr;
    gpointer v = nullptr;
    g_hash_table_iter_init(&it, query);
    while (g_hash_table_iter_next(&it, &k, &v)) req.query[static_cast<const char*>(k)] = static_cast<const char*>(v);
  }
  SoupMessageHeadersIter hit;
  const char* name = nullptr;
  const char* value = nullptr;
  soup_message_headers_iter_init(&hit, soup_server_message_get_request_headers(msg));
  while (soup_message_headers_iter_next(&hit, &name, &value)) {
    gchar* lower = g_ascii_strdown(name, -1);
    // Names are lower-cased so that a lookup needs one spelling: "Content-Type" is stored as
    // "content-type". When a name is repeated, the last value wins.
    req.headers[lower] = value;
    g_free(lower);
  }
  if (SoupMessageBody* body = soup_server_message_get_request_body(msg); body && body->data)
    req.body.assign(body->data, static_cast<std::size_t>(body->length));

  auto pending = std::make_shared<PendingHttp>();
  pending->msg = GObjectPtr<SoupServerMessage>::addRef(msg);
  // The handler gets a weak_ptr because a strong one would close a cycle: message, closure,
  // PendingHttp, message.
  auto* flag = new std::weak_ptr<PendingHttp>(pending);
  pending->handler = g_signal_connect_data(
      msg, "finished", G_CALLBACK(+[](SoupServerMessage*, gpointer d) {
        if (auto p = static_cast<std::weak_ptr<PendingHttp>*>(d)->lock()) p->finished = true;
      }),
      flag, [](gpointer d, GClosure*) { delete static_cast<std::weak_ptr<PendingHttp>*>(d); }, GConnectFlags(0));
  // The pause comes before the work starts: an answer that is ready at once unpauses the message
  // in answerHttp(), and a pause made after that would leave the client waiting.
  soup_server_message_pause(msg);
  spawn(answerHttp(pending, router_.dispatch(std::move(req)), lifetime_.token()), "http answer failed: ");
}

}  // namespace vx::server
