// SPDX-License-Identifier: GPL-3.0-or-later
// The libsoup transport against a real HTTP server on loopback, started
// inside the test: what goes out, what comes back, and how failures surface.
#include "app/services/account/http/soup_http_transport.h"

#include <gtest/gtest.h>
#include <libsoup/soup.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/services/account/api_client.h"
#include "app/services/account/http/url_policy.h"
#include "base/errors.h"
#include "base/gobject_ptr.h"
#include "tests/support/fake_auth_token_store.h"
#include "tests/support/loop.h"

namespace vx::test {
namespace {

// A SoupServer on 127.0.0.1 with an ephemeral port; records each request
// and answers with `respond`.
class LoopbackServer {
 public:
  // Holds copies, because the strings libsoup hands to the handler belong to the message and may
  // be gone when a test looks at them.
  struct Seen {
    std::string method;
    std::string path;
    HttpHeaders headers;
    std::string body;
  };

  // With a certificate, the server speaks HTTPS.
  explicit LoopbackServer(GTlsCertificate* certificate = nullptr)
      : server_(GObjectPtr<SoupServer>::adopt(soup_server_new("tls-certificate", certificate, nullptr))) {
    // A null path makes this the handler for all paths. libsoup keeps the bare this pointer, so
    // the object must stay at its address as long as the server can receive requests.
    soup_server_add_handler(server_.get(), nullptr, &LoopbackServer::handle, this, nullptr);
    GError* error = nullptr;
    auto options = static_cast<SoupServerListenOptions>(SOUP_SERVER_LISTEN_IPV4_ONLY |
                                                        (certificate ? SOUP_SERVER_LISTEN_HTTPS : 0));
    // Port 0 lets the system pick a free port, so servers in tests running side by side do not
    // collide.
    if (!soup_server_listen_local(server_.get(), 0, options, &error)) {
      // The message is owned by the GError and has to be copied before that is freed.
      std::string text = error->message;
      g_error_free(error);
      throw std::runtime_error("test server: " + text);
    }
    // The chosen port is known only after listening. With IPv4 loopback alone the first address is
    // enough; the list and its URIs belong to the caller, so both are released below.
    GSList* uris = soup_server_get_uris(server_.get());
    port_ = g_uri_get_port(static_cast<GUri*>(uris->data));
    g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
  }
  ~LoopbackServer() {
    // Messages a test has paused are let go before the server disconnects, so none is left waiting
    // for an answer.
    for (SoupServerMessage* m : paused_) soup_server_message_unpause(m);
    soup_server_disconnect(server_.get());
  }

  // The scheme has to suit the constructor: "https" goes with a server that was given a
  // certificate.
  std::string url(const std::string& path, const char* scheme = "http") const {
    return std::string(scheme) + "://127.0.0.1:" + std::to_string(port_) + path;
  }

  // Runs after the request has been recorded and may be replaced between requests. While it is
  // empty the server answers 200 without a body.
  std::function<void(SoupServerMessage*)> respond;
  std::vector<Seen> seen;
  // Borrowed pointers, put here by a respond function that pauses its message; the destructor
  // resumes them.
  std::vector<SoupServerMessage*> paused_;

 private:
  // Static because libsoup calls it through a C function pointer; the object comes back through
  // data.
  static void handle(SoupServer*, SoupServerMessage* msg, const char* path, GHashTable*, gpointer data) {
    auto* self = static_cast<LoopbackServer*>(data);
    Seen s;
    s.method = soup_server_message_get_method(msg);
    s.path = path;
    // The iterator can return the same name more than once, and a list of pairs keeps such
    // repeats.
    SoupMessageHeadersIter iter;
    soup_message_headers_iter_init(&iter, soup_server_message_get_request_headers(msg));
    const char* name;
    const char* value;
    while (soup_message_headers_iter_next(&iter, &name, &value)) s.headers.emplace_back(name, value);
    SoupMessageBody* body = soup_server_message_get_request_body(msg);
    // Copied by length, so zero bytes inside the body survive; an empty body is skipped because
    // its data pointer may be null.
    if (body->length > 0) s.body.assign(body->data, static_cast<std::size_t>(body->length));
    // Recorded before answering, so a test can see that a request has arrived while its answer is
    // still held back.
    self->seen.push_back(std::move(s));
    if (self->respond) {
      self->respond(msg);
    } else {
      // libsoup answers 500 when a handler sets no status. The null phrase selects the standard
      // one, "OK" for 200.
      soup_server_message_set_status(msg, 200, nullptr);
    }
  }

  GObjectPtr<SoupServer> server_;
  int port_ = 0;
};

// A fresh self-signed certificate for 127.0.0.1, which no trust store knows.
GObjectPtr<GTlsCertificate> selfSignedCertificate() {
  EVP_PKEY* key = EVP_EC_gen("P-256");
  X509* cert = X509_new();
  // X.509 versions count from zero, so 2 means version 3.
  X509_set_version(cert, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
  // Valid from a minute ago until an hour from now, so the validity period is not what makes it
  // fail during the test.
  X509_gmtime_adj(X509_getm_notBefore(cert), -60);
  X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
  X509_NAME* name = X509_get_subject_name(cert);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
  // Using the subject as issuer makes it self-signed. The name still belongs to the certificate,
  // so it is not freed separately.
  X509_set_issuer_name(cert, name);
  X509_set_pubkey(cert, key);
  // The signature covers the fields set above; changing one after this step would invalidate it.
  X509_sign(cert, key, EVP_sha256());
  BIO* bio = BIO_new(BIO_s_mem());
  PEM_write_bio_X509(bio, cert);
  // The private key follows the certificate in the same PEM text, and GLib reads both from it. A
  // server needs the key for its side of the handshake.
  PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
  char* data = nullptr;
  // data points into the BIO's own buffer, so the text is copied into pem before the BIO is freed.
  long size = BIO_get_mem_data(bio, &data);
  std::string pem(data, static_cast<std::size_t>(size));
  BIO_free(bio);
  X509_free(cert);
  EVP_PKEY_free(key);
  GError* error = nullptr;
  auto tls = GObjectPtr<GTlsCertificate>::adopt(
      g_tls_certificate_new_from_pem(pem.c_str(), static_cast<gssize>(pem.size()), &error));
  if (!tls) {
    std::string text = error->message;
    g_error_free(error);
    throw std::runtime_error("test certificate: " + text);
  }
  return tls;
}

// Wraps the recorded headers in a response to reuse its header() lookup, so both directions are
// searched by the same rules.
std::optional<std::string> headerOf(const HttpHeaders& headers, const std::string& name) {
  HttpResponse r;
  r.headers = headers;
  return r.header(name);
}

TEST(SoupHttpTransport, SendsTheRequestAndReturnsStatusHeadersAndBodyBytes) {
  LoopbackServer server;
  // The byte E9 is é in ISO-8859-1 but not valid UTF-8 on its own, so a transport that decoded or
  // repaired text would change the body.
  const std::string latin1 = "{\"n\":\"Jos\xe9\"}";
  server.respond = [&](SoupServerMessage* msg) {
    soup_server_message_set_status(msg, 201, "Made It");
    soup_message_headers_append(soup_server_message_get_response_headers(msg), "X-Trace", "t-1");
    soup_server_message_set_response(msg, "application/json; charset=ISO-8859-1", SOUP_MEMORY_COPY, latin1.data(),
                                     latin1.size());
  };
  SoupHttpTransport transport;
  HttpRequest request{"POST",
                      server.url("/v1/contacts"),
                      {{"Content-Type", "application/json"}, {"X-VX-App", "vexel/1.0.0"}},
                      std::string(R"({"name":"Desk"})")};
  HttpResponse response = await(transport.send(request));

  EXPECT_EQ(response.status, 201);
  EXPECT_EQ(response.reasonPhrase, "Made It");
  // Sent as "X-Trace" and asked for in lower case: the lookup ignores case.
  EXPECT_EQ(response.header("x-trace"), "t-1");
  EXPECT_EQ(response.header("Content-Type"), "application/json; charset=ISO-8859-1");
  // The transport returns the bytes as they came and leaves the charset in Content-Type to its
  // caller.
  EXPECT_EQ(response.body, latin1);

  ASSERT_EQ(server.seen.size(), 1u);
  EXPECT_EQ(server.seen[0].method, "POST");
  EXPECT_EQ(server.seen[0].path, "/v1/contacts");
  EXPECT_EQ(headerOf(server.seen[0].headers, "Content-Type"), "application/json");
  EXPECT_EQ(headerOf(server.seen[0].headers, "X-VX-App"), "vexel/1.0.0");
  EXPECT_EQ(server.seen[0].body, R"({"name":"Desk"})");
}

TEST(SoupHttpTransport, ARequestWithoutBodySendsNone) {
  LoopbackServer server;
  SoupHttpTransport transport;
  HttpResponse response = await(transport.send({"GET", server.url("/v1/me"), {}, std::nullopt}));
  EXPECT_EQ(response.status, 200);
  EXPECT_EQ(response.reasonPhrase, "OK");
  EXPECT_TRUE(response.body.empty());
  ASSERT_EQ(server.seen.size(), 1u);
  EXPECT_EQ(server.seen[0].method, "GET");
  EXPECT_TRUE(server.seen[0].body.empty());
}

TEST(SoupHttpTransport, ARefusedConnectionRaisesNetworkError) {
  std::string url;
  {
    // This server gets a real free port and gives it up at the end of the block, so the address is
    // well formed but nobody listens there any more.
    LoopbackServer gone;
    url = gone.url("/v1/me");
  }
  SoupHttpTransport transport;
  try {
    await(transport.send({"GET", url, {}, std::nullopt}));
    FAIL() << "expected NetworkError";
  } catch (const NetworkError& e) {
    EXPECT_STRNE(e.what(), "");
  }
}

TEST(SoupHttpTransport, PlainHttpToAnotherMachineIsRefusedBeforeConnecting) {
  SoupHttpTransport transport;
  auto task = transport.send({"GET", "http://accounts.example.test/v1/me", {}, std::nullopt});
  // Checked before the event loop runs, because a failed name lookup would also raise
  // NetworkError. Only a task that is done at once shows that send() refused by itself.
  ASSERT_TRUE(task.done()) << "refused without touching the network";
  EXPECT_THROW(await(task), NetworkError);
}

TEST(SoupHttpTransport, AnUntrustedCertificateIsRefused) {
  auto certificate = selfSignedCertificate();
  LoopbackServer server(certificate.get());
  SoupHttpTransport transport;
  try {
    await(transport.send({"GET", server.url("/v1/me", "https"), {}, std::nullopt}));
    FAIL() << "expected NetworkError";
  } catch (const NetworkError& e) {
    // Refused for the certificate, not for a missing TLS backend.
    EXPECT_NE(std::string(e.what()).find("certificate"), std::string::npos) << e.what();
  }
  EXPECT_TRUE(server.seen.empty()) << "no request may pass an unverified connection";
}

TEST(SoupHttpTransport, DisposeCancelsARequestInFlight) {
  LoopbackServer server;
  // Pausing keeps the answer back, so the request stays in flight until dispose(). The pointer is
  // noted for the server's destructor.
  server.respond = [&](SoupServerMessage* msg) {
    soup_server_message_pause(msg);
    server.paused_.push_back(msg);
  };
  SoupHttpTransport transport;
  auto task = transport.send({"GET", server.url("/v1/me"), {}, std::nullopt});
  // The request must have reached the server first; otherwise dispose() might cancel one that was
  // never sent.
  ASSERT_TRUE(runLoopUntil([&] { return !server.seen.empty(); }));
  transport.dispose();
  EXPECT_THROW(await(task), CancelledError);
  // Disposal lasts: a send begun afterwards is cancelled as well.
  EXPECT_THROW(await(transport.send({"GET", server.url("/v1/me"), {}, std::nullopt})), CancelledError);
}

TEST(SoupHttpTransport, ApiClientOverTheRealTransportReadsErrorAnswers) {
  LoopbackServer server;
  server.respond = [](SoupServerMessage* msg) {
    // "Déjà là" in ISO-8859-1: é is the single byte E9 and à the single byte E0.
    const std::string body = "{\"code\":\"exists\",\"message\":\"D\xe9j\xe0 l\xe0\"}";
    soup_server_message_set_status(msg, 409, nullptr);
    soup_server_message_set_response(msg, "application/json; charset=ISO-8859-1", SOUP_MEMORY_COPY, body.data(),
                                     body.size());
  };
  auto store = std::make_shared<FakeAuthTokenStore>("acc-1", "ref-1");
  auto api = std::make_shared<ApiClient>(store, std::make_shared<SoupHttpTransport>(), server.url("/v1"),
                                         [](std::optional<Account>) -> Task<void> { co_return; });
  await(api->init());
  try {
    await(api->createContact(Contact{}));
    FAIL() << "expected ApiException";
  } catch (const ApiException& e) {
    EXPECT_EQ(e.status(), 409);
    EXPECT_EQ(e.code(), "exists");
    // The client has decoded the body by its declared charset, so the message is UTF-8: E9 became
    // C3 A9 and E0 became C3 A0.
    EXPECT_EQ(e.message(), "D\xc3\xa9j\xc3\xa0 l\xc3\xa0");
  }
  ASSERT_EQ(server.seen.size(), 1u);
  EXPECT_EQ(server.seen[0].path, "/v1/contacts");
  EXPECT_EQ(headerOf(server.seen[0].headers, "Authorization"), "Bearer acc-1");

  // The handler is looked up for each request, so the running server changes its answer without a
  // restart.
  server.respond = [](SoupServerMessage* msg) {
    soup_server_message_set_status(msg, 500, nullptr);
    soup_server_message_set_response(msg, "text/plain", SOUP_MEMORY_COPY, "oops", 4);
  };
  try {
    await(api->me());
    FAIL() << "expected ApiException";
  } catch (const ApiException& e) {
    // A body that is not JSON gives neither code nor message. The code is then built from the
    // status, 500 giving "http_500", and the message is the reason phrase.
    EXPECT_STREQ(e.what(), "ApiException(500, http_500, Internal Server Error)");
  }
}

TEST(UrlPolicy, PlainSchemesOnlyReachThisMachine) {
  struct Case {
    const char* url;
    bool allowed;
  };
  const Case cases[] = {
      {"https://accounts.example.test/v1", true},
      {"wss://signal.example.test/v1/ws", true},
      {"http://127.0.0.1:8080/v1", true},
      {"http://127.9.9.9/v1", true},
      {"http://localhost:8080/v1", true},
      {"ws://LOCALHOST/v1/ws", true},
      {"http://[::1]:8080/v1", true},
      {"http://accounts.example.test/v1", false},
      {"http://10.0.0.1/v1", false},
      {"http://localhost.example.test/v1", false},
      {"ws://192.168.1.2/v1/ws", false},
      {"ftp://localhost/v1", false},
      {"https:///v1", false},
      {"not a url", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    // An empty result means the URL is allowed; otherwise it holds the reason, which is printed on
    // a mismatch.
    EXPECT_EQ(serviceUrlProblem(c.url).empty(), c.allowed) << serviceUrlProblem(c.url);
  }
}

}  // namespace
}  // namespace vx::test
