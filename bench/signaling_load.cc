// SPDX-License-Identifier: GPL-3.0-or-later
// bench_signaling_load: many devices on one vexel-server over real
// WebSockets on loopback. It spawns the built server and a few worker
// processes (copies of itself, each holding its share of the devices on
// Beast over epoll) that connect and register the devices; each worker pairs
// its devices up and relays session requests and answers ("connect" ->
// "incoming", "answer" -> "answer") at its share of a series of fixed rates,
// timing every relay from the send to the receipt. With --cores=beast,soup
// it measures the server's network cores one after the other in the same
// run (the libsoup core exists only in a build with VX_SERVER_SOUP_CORE).
// With --nodes=2 it starts a private PostgreSQL cluster and Redis server and
// two servers sharing them; each load process puts half its devices on
// each node, so that every request and answer crosses from one node to the
// other.
// Reports the time to connect and register, relay latency p50/p99/max per
// rate, connections held and the server's memory. Bounded in count and time;
// loopback only. Usage:
//   bench_signaling_load [--clients=20000] [--workers=4] [--seconds=3]
//                        [--rates=500,1000,2000,3000] [--cores=beast,soup] [--nodes=1|2]
//                        [--server=PATH]
#include <gio/gio.h>
#include <glib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/json.h"
#include "bench/signaling_load_worker.h"
#include "tests/support/pg_cluster.h"
#include "tests/support/redis_process.h"
#include "tests/support/server_process.h"
#include "tests/support/temp_dir.h"

namespace {

using vx::Json;

// ---------------------------------------------------------------- shared

// Every device holds one socket in a worker and one in the server (which
// inherits the limit): 20,000 devices need more than a common hard limit of
// 20,000, so raise the hard limit too where allowed (root), else up to it.
void raiseFileLimit() {
  rlimit wanted{65536, 65536};
  rlimit lim{};
  if (getrlimit(RLIMIT_NOFILE, &lim) == 0 && lim.rlim_max < wanted.rlim_max && setrlimit(RLIMIT_NOFILE, &wanted) == 0)
    return;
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
    g_output_stream_write_all(g_subprocess_get_stdin_pipe(proc_), text.data(), text.size(), nullptr, nullptr, nullptr);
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
CoreResult measure(const std::string& core, const std::string& serverPath, int nodes, int clients, int workerCount,
                   int seconds, const std::vector<int>& rates) {
  CoreResult result;
  result.core = core;
  vx::test::TempDir dir;
  // Limits raised so that the load, not the abuse protection, is measured.
  std::vector<std::string> args{"--core=" + core,       "--connect-rate=1000000", "--host-rate=1000000",
                                "--message-rate=10000", "--idle-timeout=600",     "--device-rate=1000000"};
  std::unique_ptr<vx::test::RedisProcess> redis;
  if (nodes > 1) {
    vx::test::PgCluster& pg = vx::test::PgCluster::shared();
    redis = std::make_unique<vx::test::RedisProcess>();
    if (!pg.ok() || !redis->ok()) {
      std::fprintf(stderr, "%s\n", !pg.ok() ? pg.error().c_str() : redis->error().c_str());
      return result;
    }
    args.push_back("--postgres=" + pg.createDatabase());
    args.push_back("--redis=" + redis->url());
  } else {
    args.push_back("--db=" + dir.file("bench.db"));
  }
  std::vector<std::unique_ptr<vx::test::ServerProcess>> servers;
  std::string urls;
  for (int n = 0; n < nodes; ++n) {
    servers.push_back(std::make_unique<vx::test::ServerProcess>(serverPath));
    auto& server = *servers.back();
    if (!server.start(args)) {
      std::fprintf(stderr, "%s: server did not start%s\n", core.c_str(),
                   server.lines().empty() ? "" : (": " + server.lines().back()).c_str());
      return result;
    }
    urls += " " + server.signalingUrl();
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
    workers[i]->send("connect " + std::to_string(share) + " " + std::to_string(i) + urls);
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
  std::printf("[%s] devices: %zu registered of %d on %d node(s) in %.1f s (%zu failed), %d load processes\n",
              core.c_str(), result.registered, clients, nodes, result.connectSeconds, result.failed, workerCount);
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
                r.relays, r.p50, r.p99, r.max,
                r.lost ? (" (" + std::to_string(r.lost) + " not delivered)").c_str() : "");
    std::fflush(stdout);
    result.rates.push_back(r);
  }
  for (auto& server : servers) result.serverRssKiB += rssKiB(server->pid());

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
  for (auto& server : servers) {
    // What went wrong between the nodes, if anything.
    for (const auto& line : server->lines())
      if (line.find("redis") != std::string::npos || line.find("signaling state") != std::string::npos)
        std::fprintf(stderr, "[%s] server: %s\n", core.c_str(), line.c_str());
    server->stop();
  }
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::string(argv[1]) == "--worker") {
    raiseFileLimit();
    return bench_load::workerMain();
  }

  int clients = 20000;
  int workerCount = 4;
  int seconds = 3;
  gchar* ratesText = nullptr;
  gchar* coresText = nullptr;
  gchar* serverPath = nullptr;
  int nodes = 1;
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
      {"nodes", 0, 0, G_OPTION_ARG_INT, &nodes,
       "Server nodes sharing PostgreSQL and Redis (default 1: one node on SQLite; 2: every relay crosses nodes)", "N"},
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
  nodes = std::clamp(nodes, 1, 4);
  raiseFileLimit();

  std::vector<CoreResult> results;
  for (const auto& core : cores)
    results.push_back(measure(core, serverPath ? serverPath : "", nodes, clients, workerCount, seconds, rates));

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
    std::printf("%-8s held at the end: %zu of %d; error answers: %zu; server memory %.0f MiB (%d node(s))\n", "",
                r.held, clients, r.errors, r.serverRssKiB / 1024.0, nodes);
  }
  g_free(ratesText);
  g_free(coresText);
  g_free(serverPath);
  return 0;
}
