// bench_signaling_load: many devices on one vexel-server over real
// WebSockets on loopback. It spawns the built server, connects and registers
// N clients, then pairs them up and relays session requests and answers
// ("connect" -> "incoming", "answer" -> "answer") at a series of fixed rates,
// measuring each relay from the send to the receipt in this process.
// Reports connections held, relay latency p50/p99 per rate, and the highest
// rate whose p99 stays within 10 ms. Bounded in count and time; loopback
// only. Usage:
//   bench_signaling_load [--clients=5000] [--rates=500,1000,2000,3000,4000]
//                        [--seconds=3] [--server=PATH]
#include <glib.h>
#include <libsoup/soup.h>
#include <sys/resource.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/core/json.h"
#include "server/loop_pacer.h"
#include "tests/support/server_process.h"
#include "tests/support/temp_dir.h"

namespace {

using vx::Json;

struct Client;

struct Bench {
  SoupSession* session = nullptr;
  std::string url;
  std::vector<std::unique_ptr<Client>> clients;
  std::unordered_map<std::string, gint64> sentAt;  // request id -> send time (µs)
  std::vector<double> latenciesMs;
  std::size_t connecting = 0;
  std::size_t registered = 0;
  std::size_t failed = 0;
  std::size_t closed = 0;
  std::size_t errors = 0;
};

struct Client {
  Bench* bench = nullptr;
  std::size_t index = 0;
  SoupWebsocketConnection* conn = nullptr;
  std::string vxId;
  bool open = false;
};

void onMessage(SoupWebsocketConnection*, gint type, GBytes* message, gpointer data) {
  auto* c = static_cast<Client*>(data);
  Bench& b = *c->bench;
  const gint64 now = g_get_monotonic_time();
  gsize size = 0;
  const auto* bytes = static_cast<const char*>(g_bytes_get_data(message, &size));
  Json j = Json::parse(bytes, bytes + size, nullptr, false);
  if (!j.is_object()) return;
  const std::string t = j.value("t", "");
  if (t == "registered") {
    c->vxId = j["vx_id"].get<std::string>();
    ++b.registered;
  } else if (t == "incoming" || t == "answer") {
    const std::string req = j["req"].get<std::string>();
    auto it = b.sentAt.find(req + (t == "answer" ? "/a" : ""));
    if (it != b.sentAt.end()) {
      b.latenciesMs.push_back((now - it->second) / 1000.0);
      b.sentAt.erase(it);
    }
    if (t == "incoming") {
      // The host refuses at once, which ends the request on the server.
      Json answer{{"t", "answer"}, {"req", req}, {"accepted", false}, {"rights", Json::array()},
                  {"reason", "declined"}};
      b.sentAt[req + "/a"] = g_get_monotonic_time();
      soup_websocket_connection_send_text(c->conn, answer.dump().c_str());
    }
  } else if (t == "error") {
    ++b.errors;
  }
}

void onClosed(SoupWebsocketConnection*, gpointer data) {
  auto* c = static_cast<Client*>(data);
  c->open = false;
  ++c->bench->closed;
}

std::string randomPubkey() {
  std::array<guint8, 32> bytes{};
  for (auto& x : bytes) x = static_cast<guint8>(g_random_int_range(0, 256));
  gchar* b64 = g_base64_encode(bytes.data(), bytes.size());
  std::string s(b64);
  g_free(b64);
  return s;
}

void onConnected(GObject* source, GAsyncResult* result, gpointer data) {
  auto* c = static_cast<Client*>(data);
  Bench& b = *c->bench;
  --b.connecting;
  GError* err = nullptr;
  c->conn = soup_session_websocket_connect_finish(SOUP_SESSION(source), result, &err);
  if (!c->conn) {
    if (b.failed++ == 0) std::fprintf(stderr, "connect failed: %s\n", err ? err->message : "?");
    g_clear_error(&err);
    return;
  }
  c->open = true;
  g_signal_connect(c->conn, "message", G_CALLBACK(onMessage), c);
  g_signal_connect(c->conn, "closed", G_CALLBACK(onClosed), c);
  Json reg{{"t", "register"},
           {"pubkey", randomPubkey()},
           {"device_token", nullptr},
           {"device", Json{{"name", "bench " + std::to_string(c->index)}, {"platform", "linux"},
                           {"os_version", "12"}, {"app_version", "1.0.0"}}},
           {"accepts_incoming", true},
           {"trusted", false}};
  soup_websocket_connection_send_text(c->conn, reg.dump().c_str());
}

void startConnect(Bench& b, Client* c) {
  SoupMessage* msg = soup_message_new("GET", b.url.c_str());
  ++b.connecting;
  soup_session_websocket_connect_async(b.session, msg, nullptr, nullptr, G_PRIORITY_DEFAULT, nullptr, onConnected,
                                       c);
  g_object_unref(msg);
}

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const std::size_t i = std::min(v.size() - 1, static_cast<std::size_t>(p * (v.size() - 1) + 0.5));
  return v[i];
}

std::vector<int> parseRates(const char* text) {
  std::vector<int> rates;
  gchar** parts = g_strsplit(text, ",", -1);
  for (gchar** p = parts; *p; ++p)
    if (int r = std::atoi(*p); r > 0) rates.push_back(r);
  g_strfreev(parts);
  return rates;
}

// Runs the main loop (blocking between events) until pred() holds, checked
// every 5 ms, or limitSeconds pass. A spinning loop would steal the CPU the
// server needs.
void runUntil(const std::function<bool()>& pred, int limitSeconds) {
  struct State {
    const std::function<bool()>* pred;
    GMainLoop* loop;
    gint64 deadline;
  } st{&pred, g_main_loop_new(nullptr, FALSE), g_get_monotonic_time() + gint64{limitSeconds} * G_USEC_PER_SEC};
  if (pred()) {
    g_main_loop_unref(st.loop);
    return;
  }
  const guint check = g_timeout_add(5, [](gpointer d) -> gboolean {
    auto* s = static_cast<State*>(d);
    if ((*s->pred)() || g_get_monotonic_time() >= s->deadline) g_main_loop_quit(s->loop);
    return G_SOURCE_CONTINUE;
  }, &st);
  g_main_loop_run(st.loop);
  g_source_remove(check);
  g_main_loop_unref(st.loop);
}

// Issues the session requests of one rate step on a 2 ms tick.
struct Pacer {
  Bench* bench;
  std::vector<std::pair<Client*, Client*>>* pairs;
  std::size_t* pairIndex;
  std::uint64_t* reqCounter;
  double connectsPerSecond;
  gint64 start = 0;
  gint64 end = 0;
  std::uint64_t issued = 0;
  GMainLoop* loop = nullptr;

  static gboolean tick(gpointer data) {
    auto* p = static_cast<Pacer*>(data);
    const gint64 now = g_get_monotonic_time();
    const auto due = static_cast<std::uint64_t>((std::min(now, p->end) - p->start) / 1e6 * p->connectsPerSecond);
    while (p->issued < due && !p->pairs->empty()) {
      auto [client, host] = (*p->pairs)[(*p->pairIndex)++ % p->pairs->size()];
      const std::string req = "b-" + std::to_string((*p->reqCounter)++);
      Json connect{{"t", "connect"},
                   {"req", req},
                   {"host_id", host->vxId},
                   {"from", Json{{"vx_id", client->vxId}, {"name", "bench"}, {"initials", "B"}, {"pubkey", ""}}},
                   {"rights", Json::array({"control"})},
                   {"auth", Json{{"kind", "session"}, {"nonce", "AAAA"}, {"proof", "AAAA"}}}};
      p->bench->sentAt[req] = g_get_monotonic_time();
      soup_websocket_connection_send_text(client->conn, connect.dump().c_str());
      ++p->issued;
    }
    if (now >= p->end) {
      g_main_loop_quit(p->loop);
      return G_SOURCE_CONTINUE;
    }
    return G_SOURCE_CONTINUE;
  }
};

void raiseFileLimit() {
  rlimit lim{};
  if (getrlimit(RLIMIT_NOFILE, &lim) == 0 && lim.rlim_cur < lim.rlim_max) {
    lim.rlim_cur = lim.rlim_max;
    setrlimit(RLIMIT_NOFILE, &lim);
  }
}

}  // namespace

int main(int argc, char** argv) {
  int clients = 5000;
  int seconds = 3;
  gchar* ratesText = nullptr;
  gchar* serverPath = nullptr;
  int pollMicros = 1000;
  GOptionEntry entries[] = {
      {"clients", 0, 0, G_OPTION_ARG_INT, &clients, "Connected devices (default 5000)", "N"},
      {"rates", 0, 0, G_OPTION_ARG_STRING, &ratesText, "Relay rates to try, per second (default 500,...,4000)",
       "LIST"},
      {"seconds", 0, 0, G_OPTION_ARG_INT, &seconds, "Seconds per rate (default 3)", "S"},
      {"poll-interval", 0, 0, G_OPTION_ARG_INT, &pollMicros,
       "--poll-interval of the server and of this client's loop (default 1000)", "MICROSECONDS"},
      {"server", 0, 0, G_OPTION_ARG_FILENAME, &serverPath, "vexel-server binary (default: this build's)", "PATH"},
      {nullptr, 0, 0, G_OPTION_ARG_NONE, nullptr, nullptr, nullptr}};
  GOptionContext* ctx = g_option_context_new("- signaling relay load on loopback");
  g_option_context_add_main_entries(ctx, entries, nullptr);
  if (!g_option_context_parse(ctx, &argc, &argv, nullptr)) return 2;
  g_option_context_free(ctx);
  const std::vector<int> rates = parseRates(ratesText ? ratesText : "500,1000,2000,3000,4000");
  clients = std::clamp(clients, 2, 9000);
  seconds = std::clamp(seconds, 1, 30);
  raiseFileLimit();
  // The client side holds as many sockets as the server: pace its loop the
  // same way, or the load generator becomes the bottleneck.
  vx::server::LoopPacer::install(std::chrono::microseconds(pollMicros));

  vx::test::TempDir dir;
  vx::test::ServerProcess server(serverPath ? serverPath : "");
  // Limits raised so that the load, not the abuse protection, is measured.
  if (!server.start({"--db=" + dir.file("bench.db"), "--connect-rate=1000000", "--host-rate=1000000",
                     "--message-rate=10000", "--idle-timeout=600",
                     "--poll-interval=" + std::to_string(pollMicros)})) {
    std::fprintf(stderr, "server did not start\n");
    return 1;
  }

  Bench b;
  b.url = server.signalingUrl();
  b.session = soup_session_new_with_options("max-conns", 100000, "max-conns-per-host", 100000, "timeout", 120,
                                            "proxy-resolver", nullptr, nullptr);
  for (int i = 0; i < clients; ++i) {
    auto c = std::make_unique<Client>();
    c->bench = &b;
    c->index = static_cast<std::size_t>(i);
    b.clients.push_back(std::move(c));
  }

  // Connect in waves so the listen backlog is never the bottleneck.
  const gint64 connectStart = g_get_monotonic_time();
  std::size_t next = 0;
  runUntil(
      [&] {
        while (next < b.clients.size() && b.connecting < 64) startConnect(b, b.clients[next++].get());
        return next == b.clients.size() && b.connecting == 0 && b.registered + b.failed >= b.clients.size();
      },
      180);
  const double connectSeconds = (g_get_monotonic_time() - connectStart) / 1e6;
  std::printf("connections: %zu registered of %d in %.1f s (%zu failed)\n", b.registered, clients, connectSeconds,
              b.failed);

  // Pairs: client i asks host i + half.
  std::vector<std::pair<Client*, Client*>> pairs;
  const std::size_t half = b.clients.size() / 2;
  for (std::size_t i = 0; i < half; ++i) {
    Client* a = b.clients[i].get();
    Client* h = b.clients[i + half].get();
    if (a->open && h->open && !a->vxId.empty() && !h->vxId.empty()) pairs.emplace_back(a, h);
  }

  std::printf("%10s %10s %10s %10s %10s\n", "rate/s", "relays", "p50 ms", "p99 ms", "max ms");
  int best = 0;
  std::uint64_t reqCounter = 0;
  std::size_t pairIndex = 0;
  for (int rate : rates) {
    b.latenciesMs.clear();
    b.sentAt.clear();
    Pacer pacer{&b, &pairs, &pairIndex, &reqCounter, rate / 2.0};  // each request makes two relays
    pacer.start = g_get_monotonic_time();
    pacer.end = pacer.start + static_cast<gint64>(seconds) * G_USEC_PER_SEC;
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    pacer.loop = loop;
    const guint tick = g_timeout_add(2, &Pacer::tick, &pacer);
    g_main_loop_run(loop);
    g_source_remove(tick);
    // Let the relays in flight arrive (bounded).
    runUntil([&] { return b.sentAt.empty(); }, 5);
    g_main_loop_unref(loop);

    const double p50 = percentile(b.latenciesMs, 0.50);
    const double p99 = percentile(b.latenciesMs, 0.99);
    const double mx = b.latenciesMs.empty() ? 0 : *std::max_element(b.latenciesMs.begin(), b.latenciesMs.end());
    const std::size_t lost = b.sentAt.size();
    std::printf("%10d %10zu %10.2f %10.2f %10.2f%s\n", rate, b.latenciesMs.size(), p50, p99, mx,
                lost ? (" (" + std::to_string(lost) + " not delivered)").c_str() : "");
    std::fflush(stdout);
    if (p99 <= 10.0 && lost == 0) best = std::max(best, rate);
  }

  std::size_t held = 0;
  for (const auto& c : b.clients) held += c->open ? 1 : 0;
  std::printf("connections held at the end: %zu of %d; errors: %zu\n", held, clients, b.errors);
  std::printf("max relay rate with p99 <= 10 ms: %d/s\n", best);

  for (auto& c : b.clients) {
    if (c->conn) {
      g_signal_handlers_disconnect_by_data(c->conn, c.get());
      g_object_unref(c->conn);
    }
  }
  server.stop();
  g_object_unref(b.session);
  g_free(ratesText);
  g_free(serverPath);
  return 0;
}
