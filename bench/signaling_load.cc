// bench_signaling_load: many devices on one vexel-server over real
// WebSockets on loopback. It spawns the built server and a few worker
// processes (copies of itself, each holding its share of the devices on
// Beast over epoll) that connect and register the devices; each worker pairs
// its devices up and relays session requests and answers ("connect" ->
// "incoming", "answer" -> "answer") at its share of a series of fixed rates,
// timing every relay from the send to the receipt. With --cores=beast,soup
// it measures the server's network cores one after the other in the same
// run (the libsoup core exists only in a build with VX_SERVER_SOUP_CORE).
// Reports the time to connect and register, relay latency p50/p99/max per
// rate, connections held and the server's memory. Bounded in count and time;
// loopback only. Usage:
//   bench_signaling_load [--clients=20000] [--workers=4] [--seconds=3]
//                        [--rates=500,1000,2000,3000] [--cores=beast,soup] [--server=PATH]
#include <gio/gio.h>
#include <glib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <utility>  // before Asio: Boost 1.74's awaitable.hpp uses std::exchange without it

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <iostream>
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

// The load side runs on Beast over epoll as well, so that a worker holding
// thousands of idle sockets costs nothing per socket on each wake-up and the
// figures measure the server, not the load generator.
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = boost::beast::websocket;
using tcp = asio::ip::tcp;

std::int64_t nowMicros() {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

struct Worker;

struct Client : std::enable_shared_from_this<Client> {
  Client(Worker& w, std::size_t i);
  void start(const tcp::endpoint& ep, const std::string& host, const std::string& target);
  void send(std::string text);
  void writeNext();
  void read();
  void onFrame(const std::string& text);

  Worker& worker;
  std::size_t index;
  websocket::stream<beast::tcp_stream> ws;
  beast::flat_buffer in;
  std::deque<std::string> out;
  bool writing = false;
  bool open = false;
  std::string vxId;
};

struct Worker {
  asio::io_context io;
  std::vector<std::shared_ptr<Client>> clients;
  std::unordered_map<std::string, std::int64_t> sentAt;  // request id (+ "/a" for its answer) -> send time
  std::vector<std::int64_t> latenciesMicros;
  std::size_t connecting = 0;
  std::size_t registered = 0;
  std::size_t failed = 0;
  std::size_t errors = 0;

  // Runs the loop until pred() holds or limitSeconds pass.
  bool runUntil(const std::function<bool()>& pred, double limitSeconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::microseconds(static_cast<long>(limitSeconds * 1e6));
    while (!pred() && std::chrono::steady_clock::now() < end) {
      io.run_for(std::chrono::milliseconds(5));
      if (io.stopped()) io.restart();
    }
    return pred();
  }
};

std::string randomPubkey() {
  std::array<unsigned char, 32> bytes{};
  for (auto& x : bytes) x = static_cast<unsigned char>(g_random_int_range(0, 256));
  gchar* b64 = g_base64_encode(bytes.data(), bytes.size());
  std::string s(b64);
  g_free(b64);
  return s;
}

Client::Client(Worker& w, std::size_t i) : worker(w), index(i), ws(asio::make_strand(w.io)) {}

void Client::start(const tcp::endpoint& ep, const std::string& host, const std::string& target) {
  auto self = shared_from_this();
  beast::get_lowest_layer(ws).expires_after(std::chrono::seconds(120));
  beast::get_lowest_layer(ws).async_connect(ep, [self, host, target](beast::error_code ec) {
    if (ec) {
      --self->worker.connecting;
      if (self->worker.failed++ == 0) std::fprintf(stderr, "connect failed: %s\n", ec.message().c_str());
      return;
    }
    beast::get_lowest_layer(self->ws).socket().set_option(tcp::no_delay(true));
    self->ws.async_handshake(host, target, [self](beast::error_code ec2) {
      --self->worker.connecting;
      beast::get_lowest_layer(self->ws).expires_never();
      if (ec2) {
        if (self->worker.failed++ == 0) std::fprintf(stderr, "handshake failed: %s\n", ec2.message().c_str());
        return;
      }
      self->open = true;
      Json reg{{"t", "register"},
               {"pubkey", randomPubkey()},
               {"device_token", nullptr},
               {"device", Json{{"name", "bench " + std::to_string(self->index)}, {"platform", "linux"},
                               {"os_version", "12"}, {"app_version", "1.0.0"}}},
               {"accepts_incoming", true},
               {"trusted", false}};
      self->send(reg.dump());
      self->read();
    });
  });
}

void Client::send(std::string text) {
  out.push_back(std::move(text));
  if (!writing) writeNext();
}

void Client::writeNext() {
  writing = true;
  ws.text(true);
  ws.async_write(asio::buffer(out.front()), [self = shared_from_this()](beast::error_code ec, std::size_t) {
    self->out.pop_front();
    self->writing = false;
    if (!ec && !self->out.empty()) self->writeNext();
  });
}

void Client::read() {
  ws.async_read(in, [self = shared_from_this()](beast::error_code ec, std::size_t) {
    if (ec) {
      self->open = false;
      return;
    }
    const std::string text = beast::buffers_to_string(self->in.data());
    self->in.consume(self->in.size());
    self->onFrame(text);
    self->read();
  });
}

void Client::onFrame(const std::string& text) {
  Worker& w = worker;
  const std::int64_t now = nowMicros();
  Json j = Json::parse(text, nullptr, false);
  if (!j.is_object()) return;
  const std::string t = j.value("t", "");
  if (t == "registered") {
    if (vxId.empty()) ++w.registered;
    vxId = j["vx_id"].get<std::string>();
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
      w.sentAt[req + "/a"] = nowMicros();
      send(answer.dump());
    }
  } else if (t == "error") {
    ++w.errors;
  }
}

// urls: the nodes' "ws://127.0.0.1:PORT/v1/ws", devices spread over them in turn.
void connectAll(Worker& w, const std::vector<std::string>& urls, int count) {
  std::vector<tcp::endpoint> endpoints;
  std::vector<std::string> hosts;
  for (const auto& url : urls) {
    const auto hostStart = url.find("//") + 2;
    const auto pathStart = url.find('/', hostStart);
    const std::string hostPort = url.substr(hostStart, pathStart - hostStart);
    const auto colon = hostPort.rfind(':');
    endpoints.emplace_back(asio::ip::make_address(hostPort.substr(0, colon)),
                           static_cast<unsigned short>(std::stoi(hostPort.substr(colon + 1))));
    hosts.push_back(hostPort);
  }
  for (int i = 0; i < count; ++i) w.clients.push_back(std::make_shared<Client>(w, static_cast<std::size_t>(i)));
  std::size_t next = 0;
  // A few connects in flight at a time, so the accept queue is never the limit.
  w.runUntil(
      [&] {
        while (next < w.clients.size() && w.connecting < 64) {
          ++w.connecting;
          const std::size_t node = next % endpoints.size();
          w.clients[next++]->start(endpoints[node], hosts[node], "/v1/ws");
        }
        return next == w.clients.size() && w.connecting == 0 && w.registered + w.failed >= w.clients.size();
      },
      600);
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
  const std::int64_t start = nowMicros();
  const std::int64_t end = start + static_cast<std::int64_t>(seconds * 1e6);
  std::uint64_t issued = 0;
  std::size_t pairIndex = 0;
  auto issue = [&] {
    const std::int64_t now = nowMicros();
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
      w.sentAt[req] = nowMicros();
      client->send(connect.dump());
      ++issued;
    }
  };
  asio::steady_timer tick(w.io);
  std::function<void()> arm = [&] {
    tick.expires_after(std::chrono::milliseconds(2));
    tick.async_wait([&](beast::error_code ec) {
      if (ec) return;
      issue();
      if (nowMicros() < end) arm();
    });
  };
  arm();
  w.runUntil([&] { return nowMicros() >= end; }, seconds + 5);
  tick.cancel();
  issue();
  w.runUntil([&] { return w.sentAt.empty(); }, 5);
}

// The worker's side of the line protocol on stdin/stdout:
//   "connect N URL..." -> "ready REGISTERED FAILED"
//   "run CPS SECONDS"  -> "done LOST ERRORS LAT_US LAT_US ..."
//   "quit"             -> "held N", exit
int workerMain() {
  raiseFileLimit();
  Worker w;
  std::uint64_t reqCounter = 0;
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream in(line);
    std::string cmd;
    in >> cmd;
    if (cmd == "connect") {
      int n = 0;
      in >> n;
      std::vector<std::string> urls;
      for (std::string u; in >> u;) urls.push_back(u);
      connectAll(w, urls, n);
      std::printf("ready %zu %zu\n", w.registered, w.failed);
    } else if (cmd == "run") {
      double cps = 0;
      double seconds = 0;
      in >> cps >> seconds;
      runStep(w, cps, seconds, reqCounter);
      std::printf("done %zu %zu", w.sentAt.size(), w.errors);
      for (std::int64_t us : w.latenciesMicros) std::printf(" %lld", static_cast<long long>(us));
      std::printf("\n");
    } else if (cmd == "quit") {
      std::size_t held = 0;
      w.runUntil([] { return false; }, 0.05);  // notice sockets the server closed
      for (const auto& c : w.clients) held += c->open ? 1 : 0;
      std::printf("held %zu\n", held);
      std::fflush(stdout);
      break;
    }
    std::fflush(stdout);
  }
  w.clients.clear();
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

std::vector<std::string> splitList(const char* text) {
  std::vector<std::string> out;
  gchar** parts = g_strsplit(text, ",", -1);
  for (gchar** p = parts; *p; ++p)
    if (**p) out.emplace_back(*p);
  g_strfreev(parts);
  return out;
}

struct RateResult {
  int rate = 0;
  std::size_t relays = 0;
  double p50 = 0;
  double p99 = 0;
  double max = 0;
  std::size_t lost = 0;
};

struct CoreResult {
  std::string core;
  bool started = false;
  std::size_t registered = 0;
  std::size_t failed = 0;
  double connectSeconds = 0;
  std::vector<RateResult> rates;
  std::size_t held = 0;
  std::size_t errors = 0;
  long serverRssKiB = 0;
};

long rssKiB(int pid) {
  gchar* text = nullptr;
  long kib = 0;
  if (g_file_get_contents(("/proc/" + std::to_string(pid) + "/status").c_str(), &text, nullptr, nullptr)) {
    if (const char* line = std::strstr(text, "VmRSS:")) kib = std::atol(line + 6);
    g_free(text);
  }
  return kib;
}

// One whole run against one server with the given network core.
CoreResult measure(const std::string& core, const std::string& serverPath, int clients, int workerCount, int seconds,
                   const std::vector<int>& rates) {
  CoreResult result;
  result.core = core;
  vx::test::TempDir dir;
  vx::test::ServerProcess server(serverPath);
  // Limits raised so that the load, not the abuse protection, is measured.
  if (!server.start({"--db=" + dir.file("bench.db"), "--core=" + core, "--connect-rate=1000000",
                     "--host-rate=1000000", "--message-rate=10000", "--idle-timeout=600"})) {
    std::fprintf(stderr, "%s: server did not start%s\n", core.c_str(),
                 server.lines().empty() ? "" : (": " + server.lines().back()).c_str());
    return result;
  }
  result.started = true;

  gchar* self = g_file_read_link("/proc/self/exe", nullptr);
  std::vector<std::unique_ptr<WorkerProcess>> workers;
  for (int i = 0; i < workerCount; ++i) {
    workers.push_back(std::make_unique<WorkerProcess>(self));
    if (!workers.back()->ok()) {
      std::fprintf(stderr, "worker did not start\n");
      g_free(self);
      return result;
    }
  }
  g_free(self);

  const gint64 connectStart = g_get_monotonic_time();
  for (int i = 0; i < workerCount; ++i) {
    const int share = clients / workerCount + (i < clients % workerCount ? 1 : 0);
    workers[i]->send("connect " + std::to_string(share) + " " + server.signalingUrl());
  }
  awaitAll(workers, 900);
  for (auto& w : workers) {
    std::istringstream in(w->reply());
    std::string tag;
    std::size_t r = 0;
    std::size_t f = 0;
    in >> tag >> r >> f;
    result.registered += r;
    result.failed += f;
  }
  result.connectSeconds = (g_get_monotonic_time() - connectStart) / 1e6;
  std::printf("[%s] devices: %zu registered of %d in %.1f s (%zu failed), %d load processes\n", core.c_str(),
              result.registered, clients, result.connectSeconds, result.failed, workerCount);
  std::fflush(stdout);

  for (int rate : rates) {
    // Each request makes two relays ("incoming" and "answer").
    const double perWorker = rate / 2.0 / workerCount;
    for (auto& w : workers) w->send("run " + std::to_string(perWorker) + " " + std::to_string(seconds));
    awaitAll(workers, seconds + 30);
    std::vector<gint64> all;
    RateResult r;
    r.rate = rate;
    for (auto& w : workers) {
      std::istringstream in(w->reply());
      std::string tag;
      std::size_t l = 0;
      std::size_t e = 0;
      in >> tag >> l >> e;
      r.lost += l;
      result.errors = std::max(result.errors, e);
      long long us = 0;
      while (in >> us) all.push_back(us);
    }
    std::sort(all.begin(), all.end());
    r.relays = all.size();
    r.p50 = percentile(all, 0.50);
    r.p99 = percentile(all, 0.99);
    r.max = all.empty() ? 0 : all.back() / 1000.0;
    std::printf("[%s] %6d relays/s: %7zu relays, p50 %.2f ms, p99 %.2f ms, max %.2f ms%s\n", core.c_str(), rate,
                r.relays, r.p50, r.p99, r.max, r.lost ? (" (" + std::to_string(r.lost) + " not delivered)").c_str() : "");
    std::fflush(stdout);
    result.rates.push_back(r);
  }
  result.serverRssKiB = rssKiB(server.pid());

  for (auto& w : workers) w->send("quit");
  awaitAll(workers, 30);
  for (auto& w : workers) {
    std::istringstream in(w->reply());
    std::string tag;
    std::size_t h = 0;
    in >> tag >> h;
    result.held += h;
  }
  workers.clear();
  server.stop();
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::string(argv[1]) == "--worker") return workerMain();

  int clients = 20000;
  int workerCount = 4;
  int seconds = 3;
  gchar* ratesText = nullptr;
  gchar* coresText = nullptr;
  gchar* serverPath = nullptr;
  GOptionEntry entries[] = {
      {"clients", 0, 0, G_OPTION_ARG_INT, &clients, "Connected devices (default 20000, at most 60000)", "N"},
      {"workers", 0, 0, G_OPTION_ARG_INT, &workerCount, "Load processes sharing the devices (default 4)", "N"},
      {"rates", 0, 0, G_OPTION_ARG_STRING, &ratesText, "Relay rates to try, per second (default 500,1000,2000,3000)",
       "LIST"},
      {"seconds", 0, 0, G_OPTION_ARG_INT, &seconds, "Seconds per rate (default 3)", "S"},
      {"cores", 0, 0, G_OPTION_ARG_STRING, &coresText,
       "Network cores to measure, one after the other (default beast; beast,soup needs a server built with "
       "VX_SERVER_SOUP_CORE)",
       "LIST"},
      {"server", 0, 0, G_OPTION_ARG_FILENAME, &serverPath, "vexel-server binary (default: this build's)", "PATH"},
      {nullptr, 0, 0, G_OPTION_ARG_NONE, nullptr, nullptr, nullptr}};
  GOptionContext* ctx = g_option_context_new("- signaling relay load on loopback");
  g_option_context_add_main_entries(ctx, entries, nullptr);
  if (!g_option_context_parse(ctx, &argc, &argv, nullptr)) return 2;
  g_option_context_free(ctx);
  const std::vector<int> rates = parseRates(ratesText ? ratesText : "500,1000,2000,3000");
  const std::vector<std::string> cores = splitList(coresText ? coresText : "beast");
  // Loopback has about 28,000 ephemeral ports per destination port.
  clients = std::clamp(clients, 2, 28000);
  workerCount = std::clamp(workerCount, 1, 16);
  seconds = std::clamp(seconds, 1, 30);
  raiseFileLimit();

  std::vector<CoreResult> results;
  for (const auto& core : cores) results.push_back(measure(core, serverPath ? serverPath : "", clients, workerCount,
                                                           seconds, rates));

  std::printf("\n%-8s %-28s %8s %9s %9s %9s\n", "core", "connected and registered", "rate/s", "p50 ms", "p99 ms",
              "max ms");
  for (const auto& r : results) {
    if (!r.started) {
      std::printf("%-8s (did not start)\n", r.core.c_str());
      continue;
    }
    char connected[64];
    std::snprintf(connected, sizeof connected, "%zu in %.1f s", r.registered, r.connectSeconds);
    bool first = true;
    for (const auto& x : r.rates) {
      std::printf("%-8s %-28s %8d %9.2f %9.2f %9.2f%s\n", first ? r.core.c_str() : "", first ? connected : "", x.rate,
                  x.p50, x.p99, x.max, x.lost ? " (lost)" : "");
      first = false;
    }
    std::printf("%-8s held at the end: %zu of %d; error answers: %zu; server memory %.0f MiB\n", "", r.held, clients,
                r.errors, r.serverRssKiB / 1024.0);
  }
  g_free(ratesText);
  g_free(coresText);
  g_free(serverPath);
  return 0;
}
