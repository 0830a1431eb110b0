// SPDX-License-Identifier: GPL-3.0-or-later
// bench_signaling_load_attacks: a normal device's ping round trip on one
// vexel-server while another address or account attacks it, one attack at
// a time, all on loopback with the built server's default limits: the
// device (127.0.0.1) registers and pings every 25 ms; attackers are threads
// of this process on other loopback addresses. Bounded in time and count.
// Reports pings, p50/p99/max per attack and the server's resident memory.
// Usage: bench_signaling_load_attacks [--seconds=5] [--server=PATH]
#include <utility>  // before Asio: Boost 1.74's awaitable.hpp uses std::exchange without it

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/json.h"
#include "bench/measures.h"
#include "tests/integration/server/raw_connection.h"
#include "tests/support/server_process.h"
#include "tests/support/temp_dir.h"

namespace {

using vx::Json;
using Clock = std::chrono::steady_clock;
namespace asio = boost::asio;
namespace websocket = boost::beast::websocket;

struct Attack {
  const char* name;
  int threads;
  // One step of the attack; called until the attack ends.
  std::function<void(int thread, std::vector<std::unique_ptr<vx::test::RawConnection>>& held)> step;
};

long residentKb(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return 0;
}

// The normal device: registers, then pings every 25 ms until stop; each
// round trip in milliseconds.
std::vector<double> pingWhile(int port, const std::atomic<bool>& stop) {
  asio::io_context io;
  asio::ip::tcp::socket socket(io);
  socket.connect({asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)});
  websocket::stream<asio::ip::tcp::socket&> ws(socket);
  ws.handshake("127.0.0.1:" + std::to_string(port), "/v1/ws");
  boost::beast::flat_buffer buffer;
  const Json reg{{"t", "register"},
                 {"pubkey", "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA="},
                 {"device_token", nullptr},
                 {"device", {{"name", "bench"}, {"platform", "linux"}, {"os_version", "12"}, {"app_version", "1"}}},
                 {"accepts_incoming", true},
                 {"trusted", false}};
  ws.write(asio::buffer(reg.dump()));
  ws.read(buffer);
  std::vector<double> rtts;
  while (!stop) {
    const auto sent = Clock::now();
    ws.write(asio::buffer(std::string(R"({"t":"ping"})")));
    for (;;) {
      buffer.clear();
      ws.read(buffer);
      if (boost::beast::buffers_to_string(buffer.data()).find("\"pong\"") != std::string::npos) break;
    }
    rtts.push_back(std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
    std::this_thread::sleep_until(sent + std::chrono::milliseconds(25));
  }
  ws.close(websocket::close_code::normal);
  return rtts;
}

}  // namespace

int main(int argc, char** argv) {
  // The idle-connection attacker holds thousands of sockets.
  rlimit lim{};
  if (getrlimit(RLIMIT_NOFILE, &lim) == 0) {
    lim.rlim_cur = lim.rlim_max;
    setrlimit(RLIMIT_NOFILE, &lim);
  }
  int seconds = 5;
  std::string binary;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a.rfind("--seconds=", 0) == 0) seconds = std::stoi(a.substr(10));
    if (a.rfind("--server=", 0) == 0) binary = a.substr(9);
  }
  vx::test::TempDir dir;
  vx::test::ServerProcess server(binary);
  if (!server.start({"--db=" + dir.file("bench.db")})) {
    std::fprintf(stderr, "the server did not start\n");
    return 1;
  }
  const int port = vx::test::portOf(server.baseUrl());
  std::string answer;
  const Json account{{"email", "flood@example.org"}, {"password", "correct horse"}, {"locale", "en"}};
  vx::test::RawConnection("127.0.0.9", port).post("/v1/auth/register", account.dump(), &answer);
  const std::string token = Json::parse(answer)["access_token"];
  const std::string record = Json{{"remote_vx_id", "123456782"},
                                  {"remote_name", "desk"},
                                  {"direction", "in"},
                                  {"started_at", "2026-01-01T10:00:00.000Z"},
                                  {"duration_s", 1},
                                  {"transport", "p2p"}}
                                 .dump();
  const std::string guess = Json{{"email", "flood@example.org"}, {"password", "wrong horse"}}.dump();

  const std::vector<Attack> attacks = {
      {"none", 0, nullptr},
      {"idle connections from one address (5,000 held, refused ones retried)", 1,
       [&](int, auto& held) {
         if (held.size() >= 5000) held.erase(held.begin());
         held.push_back(std::make_unique<vx::test::RawConnection>("127.0.0.2", port));
       }},
      {"connection churn from one address (4 threads: open, request, close)", 4,
       [&](int, auto&) { vx::test::RawConnection("127.0.0.3", port).healthAnswered(); }},
      {"history flood of one account (8 writers, 2 readers of GET /sessions)", 10,
       [&](int t, auto&) {
         vx::test::RawConnection c("127.0.0.4", port);
         if (t < 8) {
           c.post("/v1/sessions", record, nullptr, token);
         } else {
           std::string body;
           c.request("GET", "/v1/sessions", "", &body, token);
         }
       }},
      {"sign-in guessing from one address (4 threads)", 4,
       [&](int, auto&) { vx::test::RawConnection("127.0.0.5", port).post("/v1/auth/login", guess); }},
  };

  std::printf("| Attack | Pings | p50 (ms) | p99 (ms) | max (ms) | server RSS (MB) |\n|---|---|---|---|---|---|\n");
  for (const auto& attack : attacks) {
    std::atomic<bool> stop{false};
    std::vector<std::thread> attackers;
    for (int t = 0; t < attack.threads; ++t) {
      attackers.emplace_back([&, t] {
        std::vector<std::unique_ptr<vx::test::RawConnection>> held;
        while (!stop) attack.step(t, held);
      });
    }
    std::vector<double> rtts;
    std::atomic<bool> pingStop{false};
    std::thread device([&] { rtts = pingWhile(port, pingStop); });
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const long rss = residentKb(server.pid());
    pingStop = true;
    device.join();
    stop = true;
    for (auto& t : attackers) t.join();
    std::printf("| %s | %zu | %.2f | %.2f | %.2f | %.0f |\n", attack.name, rtts.size(),
                vx::bench::percentile(rtts, 0.5), vx::bench::percentile(rtts, 0.99),
                rtts.empty() ? 0.0 : *std::max_element(rtts.begin(), rtts.end()), rss / 1024.0);
    std::fflush(stdout);
  }
  server.stop();
  return 0;
}
