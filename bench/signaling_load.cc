// bench_signaling_load: many devices on one vexel-server over real
// WebSockets on loopback. It spawns the built server and a few worker
// processes (copies of itself) that connect and register the devices; each
// worker pairs its devices up and relays session requests and answers
// ("connect" -> "incoming", "answer" -> "answer") at its share of a series of
// fixed rates, timing every relay from the send to the receipt. The devices
// are spread over workers because a GLib loop costs time in proportion to
// its sockets on every wake-up: one load process holding all of them would
// measure itself. Reports connections held, relay latency p50/p99 per rate,
// and the highest rate whose p99 stays within 10 ms. Bounded in count and
// time; loopback only. Usage:
//   bench_signaling_load [--clients=5000] [--workers=4] [--seconds=3]
//                        [--rates=500,1000,2000,3000] [--server=PATH]
#include <gio/gio.h>
#include <glib.h>
#include <libsoup/soup.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/core/json.h"
#include "tests/support/server_process.h"
#include "tests/support/temp_dir.h"

namespace {

using vx::Json;

// ---------------------------------------------------------------- shared

void raiseFileLimit() {
  rlimit lim{};
  if (getrlimit(RLIMIT_NOFILE, &lim) == 0 && lim.rlim_cur < lim.rlim_max) {
    lim.rlim_cur = lim.rlim_max;
    setrlimit(RLIMIT_NOFILE, &lim);
  }
}

// Runs the main loop (blocking between events) until pred() holds, checked
// every 5 ms, or limitSeconds pass. A spinning loop would steal the CPU the
// server needs.
bool runUntil(const std::function<bool()>& pred, double limitSeconds) {
  if (pred()) return true;
  struct State {
    const std::function<bool()>* pred;
    GMainLoop* loop;
    gint64 deadline;
  } st{&pred, g_main_loop_new(nullptr, FALSE), g_get_monotonic_time() + static_cast<gint64>(limitSeconds * 1e6)};
  const guint check = g_timeout_add(
      5,
      [](gpointer d) -> gboolean {
        auto* s = static_cast<State*>(d);
        if ((*s->pred)() || g_get_monotonic_time() >= s->deadline) g_main_loop_quit(s->loop);
        return G_SOURCE_CONTINUE;
      },
      &st);
  g_main_loop_run(st.loop);
  g_source_remove(check);
  g_main_loop_unref(st.loop);
  return pred();
}

// ---------------------------------------------------------------- worker

struct Worker;

struct Client {
  Worker* worker = nullptr;
  std::size_t index = 0;
  SoupWebsocketConnection* conn = nullptr;
  std::string vxId;
  bool open = false;
};

struct Worker {
  SoupSession* session = nullptr;
  std::string url;
  std::vector<std::unique_ptr<Client>> clients;
  std::unordered_map<std::string, gint64> sentAt;  // request id (+ "/a" for its answer) -> send time
  std::vector<gint64> latenciesMicros;
  std::size_t connecting = 0;
  std::size_t registered = 0;
  std::size_t failed = 0;
  std::size_t errors = 0;
};

void onMessage(SoupWebsocketConnection*, gint, GBytes* message, gpointer data) {
  auto* c = static_cast<Client*>(data);
  Worker& w = *c->worker;
  const gint64 now = g_get_monotonic_time();
  gsize size = 0;
  const auto* bytes = static_cast<const char*>(g_bytes_get_data(message, &size));
  Json j = Json::parse(bytes, bytes + size, nullptr, false);
  if (!j.is_object()) return;
  const std::string t = j.value("t", "");
  if (t == "registered") {
    c->vxId = j["vx_id"].get<std::string>();
    ++w.registered;
  } else if (t == "incoming" || t == "answer") {
    const std::string req = j["req"].get<std::string>();
    auto it = w.sentAt.find(t == "answer" ? req + "/a" : req);
    if (it != w.sentAt.end()) {
      w.latenciesMicros.push_back(now - it->second);
      w.sentAt.erase(it);
    }
    if (t == "incoming") {
      // The host refuses at once, which ends the request on the server.
      Json answer{{"t", "answer"}, {"req", req}, {"accepted", false}, {"rights", Json::array()},
                  {"reason", "declined"}};
      w.sentAt[req + "/a"] = g_get_monotonic_time();
      soup_websocket_connection_send_text(c->conn, answer.dump().c_str());
    }
  } else if (t == "error") {
    ++w.errors;
  }
}

void onClosed(SoupWebsocketConnection*, gpointer data) { static_cast<Client*>(data)->open = false; }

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
  Worker& w = *c->worker;
  --w.connecting;
  GError* err = nullptr;
  c->conn = soup_session_websocket_connect_finish(SOUP_SESSION(source), result, &err);
  if (!c->conn) {
    if (w.failed++ == 0) g_printerr("connect failed: %s\n", err ? err->message : "?");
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

void connectAll(Worker& w, int count) {
  w.session = soup_session_new_with_options("max-conns", 100000, "max-conns-per-host", 100000, "timeout", 120,
                                            "proxy-resolver", nullptr, nullptr);
  for (int i = 0; i < count; ++i) {
    auto c = std::make_unique<Client>();
    c->worker = &w;
    c->index = static_cast<std::size_t>(i);
    w.clients.push_back(std::move(c));
  }
  std::size_t next = 0;
  // A few connects in flight at a time, so the accept queue is never the limit.
  runUntil(
      [&] {
        while (next < w.clients.size() && w.connecting < 32) {
          SoupMessage* msg = soup_message_new("GET", w.url.c_str());
          ++w.connecting;
          soup_session_websocket_connect_async(w.session, msg, nullptr, nullptr, G_PRIORITY_DEFAULT, nullptr,
                                               onConnected, w.clients[next++].get());
          g_object_unref(msg);
        }
        return next == w.clients.size() && w.connecting == 0 && w.registered + w.failed >= w.clients.size();
      },
      240);
}

// Sends connectsPerSecond requests a second for `seconds` on a 2 ms tick,
// client i asking host i + half, then waits (bounded) for the stragglers.
void runStep(Worker& w, double connectsPerSecond, double seconds, std::uint64_t& reqCounter) {
  w.latenciesMicros.clear();
  w.sentAt.clear();
  std::vector<std::pair<Client*, Client*>> pairs;
  const std::size_t half = w.clients.size() / 2;
  for (std::size_t i = 0; i < half; ++i) {
    Client* a = w.clients[i].get();
    Client* h = w.clients[i + half].get();
    if (a->open && h->open && !a->vxId.empty() && !h->vxId.empty()) pairs.emplace_back(a, h);
  }
  if (pairs.empty()) return;
  const gint64 start = g_get_monotonic_time();
  const gint64 end = start + static_cast<gint64>(seconds * 1e6);
  std::uint64_t issued = 0;
  std::size_t pairIndex = 0;
  struct Tick {
    std::function<bool()> fn;
  } tick{[&] {
    const gint64 now = g_get_monotonic_time();
    const auto due = static_cast<std::uint64_t>((std::min(now, end) - start) / 1e6 * connectsPerSecond);
    while (issued < due) {
      auto [client, host] = pairs[pairIndex++ % pairs.size()];
      const std::string req = "b-" + std::to_string(getpid()) + "-" + std::to_string(reqCounter++);
      Json connect{{"t", "connect"},
                   {"req", req},
                   {"host_id", host->vxId},
                   {"from", Json{{"vx_id", client->vxId}, {"name", "bench"}, {"initials", "B"}, {"pubkey", ""}}},
                   {"rights", Json::array({"control"})},
                   {"auth", Json{{"kind", "session"}, {"nonce", "AAAA"}, {"proof", "AAAA"}}}};
      w.sentAt[req] = g_get_monotonic_time();
      soup_websocket_connection_send_text(client->conn, connect.dump().c_str());
      ++issued;
    }
    return now >= end;
  }};
  const guint source = g_timeout_add(
      2, [](gpointer d) -> gboolean { return (static_cast<Tick*>(d)->fn(), G_SOURCE_CONTINUE); }, &tick);
  runUntil([&] { return g_get_monotonic_time() >= end; }, seconds + 5);
  g_source_remove(source);
  tick.fn();
  runUntil([&] { return w.sentAt.empty(); }, 5);
}

// The worker's side of the line protocol on stdin/stdout:
//   "connect URL N"   -> "ready REGISTERED FAILED"
//   "run CPS SECONDS" -> "done LOST ERRORS LAT_US LAT_US ..."
//   "quit"            -> "held N", exit
int workerMain() {
  raiseFileLimit();
  Worker w;
  std::uint64_t reqCounter = 0;
  char line[512];
  while (std::fgets(line, sizeof line, stdin)) {
    std::istringstream in(line);
    std::string cmd;
    in >> cmd;
    if (cmd == "connect") {
      int n = 0;
      in >> w.url >> n;
      connectAll(w, n);
      std::printf("ready %zu %zu\n", w.registered, w.failed);
    } else if (cmd == "run") {
      double cps = 0;
      double seconds = 0;
      in >> cps >> seconds;
      runStep(w, cps, seconds, reqCounter);
      std::printf("done %zu %zu", w.sentAt.size(), w.errors);
      for (gint64 us : w.latenciesMicros) std::printf(" %lld", static_cast<long long>(us));
      std::printf("\n");
    } else if (cmd == "quit") {
      std::size_t held = 0;
      for (const auto& c : w.clients) held += c->open ? 1 : 0;
      std::printf("held %zu\n", held);
      std::fflush(stdout);
      break;
    }
    std::fflush(stdout);
  }
  for (auto& c : w.clients) {
    if (c->conn) {
      g_signal_handlers_disconnect_by_data(c->conn, c.get());
      g_object_unref(c->conn);
    }
  }
  if (w.session) g_object_unref(w.session);
  return 0;
}

// ---------------------------------------------------------------- parent

// One worker process and its two pipes, driven from the parent's loop.
class WorkerProcess {
 public:
  explicit WorkerProcess(const char* self) {
    const char* argv[] = {self, "--worker", nullptr};
    proc_ = g_subprocess_newv(argv, GSubprocessFlags(G_SUBPROCESS_FLAGS_STDIN_PIPE | G_SUBPROCESS_FLAGS_STDOUT_PIPE),
                              nullptr);
    if (proc_) out_ = g_data_input_stream_new(g_subprocess_get_stdout_pipe(proc_));
  }
  ~WorkerProcess() {
    if (out_) g_object_unref(out_);
    if (proc_) {
      g_subprocess_force_exit(proc_);
      g_object_unref(proc_);
    }
  }
  bool ok() const { return proc_ != nullptr; }

  void send(const std::string& line) {
    const std::string text = line + "\n";
    g_output_stream_write_all(g_subprocess_get_stdin_pipe(proc_), text.data(), text.size(), nullptr, nullptr,
                              nullptr);
    g_output_stream_flush(g_subprocess_get_stdin_pipe(proc_), nullptr, nullptr);
    reply_.clear();
    replied_ = false;
    g_data_input_stream_read_line_async(out_, G_PRIORITY_DEFAULT, nullptr, &WorkerProcess::onLine, this);
  }
  bool replied() const { return replied_; }
  const std::string& reply() const { return reply_; }

 private:
  static void onLine(GObject* source, GAsyncResult* result, gpointer data) {
    auto* self = static_cast<WorkerProcess*>(data);
    gsize len = 0;
    char* line = g_data_input_stream_read_line_finish(G_DATA_INPUT_STREAM(source), result, &len, nullptr);
    self->reply_ = line ? std::string(line, len) : std::string();
    self->replied_ = true;
    g_free(line);
  }
  GSubprocess* proc_ = nullptr;
  GDataInputStream* out_ = nullptr;
  std::string reply_;
  bool replied_ = false;
};

bool awaitAll(std::vector<std::unique_ptr<WorkerProcess>>& workers, double limitSeconds) {
  return runUntil(
      [&] {
        for (auto& w : workers)
          if (!w->replied()) return false;
        return true;
      },
      limitSeconds);
}

double percentile(std::vector<gint64>& sorted, double p) {
  if (sorted.empty()) return 0;
  const std::size_t i = std::min(sorted.size() - 1, static_cast<std::size_t>(p * (sorted.size() - 1) + 0.5));
  return sorted[i] / 1000.0;
}

std::vector<int> parseRates(const char* text) {
  std::vector<int> rates;
  gchar** parts = g_strsplit(text, ",", -1);
  for (gchar** p = parts; *p; ++p)
    if (int r = std::atoi(*p); r > 0) rates.push_back(r);
  g_strfreev(parts);
  return rates;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::string(argv[1]) == "--worker") return workerMain();

  int clients = 5000;
  int workerCount = 4;
  int seconds = 3;
  gchar* ratesText = nullptr;
  gchar* serverPath = nullptr;
  GOptionEntry entries[] = {
      {"clients", 0, 0, G_OPTION_ARG_INT, &clients, "Connected devices (default 5000, at most 9000)", "N"},
      {"workers", 0, 0, G_OPTION_ARG_INT, &workerCount, "Load processes sharing the devices (default 4)", "N"},
      {"rates", 0, 0, G_OPTION_ARG_STRING, &ratesText, "Relay rates to try, per second (default 500,1000,2000,3000)",
       "LIST"},
      {"seconds", 0, 0, G_OPTION_ARG_INT, &seconds, "Seconds per rate (default 3)", "S"},
      {"server", 0, 0, G_OPTION_ARG_FILENAME, &serverPath, "vexel-server binary (default: this build's)", "PATH"},
      {nullptr, 0, 0, G_OPTION_ARG_NONE, nullptr, nullptr, nullptr}};
  GOptionContext* ctx = g_option_context_new("- signaling relay load on loopback");
  g_option_context_add_main_entries(ctx, entries, nullptr);
  if (!g_option_context_parse(ctx, &argc, &argv, nullptr)) return 2;
  g_option_context_free(ctx);
  const std::vector<int> rates = parseRates(ratesText ? ratesText : "500,1000,2000,3000");
  clients = std::clamp(clients, 2, 9000);
  workerCount = std::clamp(workerCount, 1, 16);
  seconds = std::clamp(seconds, 1, 30);
  raiseFileLimit();

  vx::test::TempDir dir;
  vx::test::ServerProcess server(serverPath ? serverPath : "");
  // Limits raised so that the load, not the abuse protection, is measured.
  if (!server.start({"--db=" + dir.file("bench.db"), "--connect-rate=1000000", "--host-rate=1000000",
                     "--message-rate=10000", "--idle-timeout=600",
                     "--device-rate=1000000"})) {
    std::fprintf(stderr, "server did not start\n");
    return 1;
  }

  gchar* self = g_file_read_link("/proc/self/exe", nullptr);
  std::vector<std::unique_ptr<WorkerProcess>> workers;
  for (int i = 0; i < workerCount; ++i) {
    workers.push_back(std::make_unique<WorkerProcess>(self));
    if (!workers.back()->ok()) {
      std::fprintf(stderr, "worker did not start\n");
      return 1;
    }
  }
  g_free(self);

  const gint64 connectStart = g_get_monotonic_time();
  for (int i = 0; i < workerCount; ++i) {
    const int share = clients / workerCount + (i < clients % workerCount ? 1 : 0);
    workers[i]->send("connect " + server.signalingUrl() + " " + std::to_string(share));
  }
  awaitAll(workers, 300);
  std::size_t registered = 0;
  std::size_t failed = 0;
  for (auto& w : workers) {
    std::istringstream in(w->reply());
    std::string tag;
    std::size_t r = 0;
    std::size_t f = 0;
    in >> tag >> r >> f;
    registered += r;
    failed += f;
  }
  std::printf("devices: %zu registered of %d in %.1f s (%zu failed), %d load processes\n", registered, clients,
              (g_get_monotonic_time() - connectStart) / 1e6, failed, workerCount);
  std::printf("%10s %10s %10s %10s %10s\n", "rate/s", "relays", "p50 ms", "p99 ms", "max ms");
  std::fflush(stdout);

  int best = 0;
  std::size_t errors = 0;
  for (int rate : rates) {
    // Each request makes two relays ("incoming" and "answer").
    const double perWorker = rate / 2.0 / workerCount;
    for (auto& w : workers) w->send("run " + std::to_string(perWorker) + " " + std::to_string(seconds));
    awaitAll(workers, seconds + 30);
    std::vector<gint64> all;
    std::size_t lost = 0;
    for (auto& w : workers) {
      std::istringstream in(w->reply());
      std::string tag;
      std::size_t l = 0;
      std::size_t e = 0;
      in >> tag >> l >> e;
      lost += l;
      errors = std::max(errors, e);
      long long us = 0;
      while (in >> us) all.push_back(us);
    }
    std::sort(all.begin(), all.end());
    const double p50 = percentile(all, 0.50);
    const double p99 = percentile(all, 0.99);
    const double mx = all.empty() ? 0 : all.back() / 1000.0;
    std::printf("%10d %10zu %10.2f %10.2f %10.2f%s\n", rate, all.size(), p50, p99, mx,
                lost ? (" (" + std::to_string(lost) + " not delivered)").c_str() : "");
    std::fflush(stdout);
    if (p99 <= 10.0 && lost == 0 && !all.empty()) best = std::max(best, rate);
  }

  std::size_t held = 0;
  for (auto& w : workers) w->send("quit");
  awaitAll(workers, 30);
  for (auto& w : workers) {
    std::istringstream in(w->reply());
    std::string tag;
    std::size_t h = 0;
    in >> tag >> h;
    held += h;
  }
  std::printf("connections held at the end: %zu of %d; error answers: %zu\n", held, clients, errors);
  std::printf("max relay rate with p99 <= 10 ms: %d/s\n", best);
  workers.clear();
  server.stop();
  g_free(ratesText);
  g_free(serverPath);
  return 0;
}
