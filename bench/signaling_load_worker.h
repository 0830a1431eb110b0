// SPDX-License-Identifier: GPL-3.0-or-later
// The load side of bench_signaling_load: one worker process holding its
// share of the devices on Beast over epoll, so that thousands of idle
// sockets cost it nothing per wake-up and the figures measure the server,
// not the load generator. It speaks a line protocol with the parent on
// standard input and output (workerMain). Single-threaded.
#pragma once

#include <glib.h>
#include <unistd.h>

#include <utility>  // before Asio: Boost 1.74's awaitable.hpp uses std::exchange without it

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include <array>
#include <chrono>
#include <cstdio>
#include <deque>
#include <functional>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/json.h"

namespace bench_load {

using vx::Json;

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = boost::beast::websocket;
using tcp = asio::ip::tcp;

inline std::int64_t nowMicros() {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

struct Worker;

struct Client : std::enable_shared_from_this<Client> {
  Client(Worker& w, std::size_t i);
  void start(const tcp::endpoint& ep, const tcp::endpoint& from, const std::string& host, const std::string& target);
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
    const auto end =
        std::chrono::steady_clock::now() + std::chrono::microseconds(static_cast<long>(limitSeconds * 1e6));
    while (!pred() && std::chrono::steady_clock::now() < end) {
      io.run_for(std::chrono::milliseconds(5));
      if (io.stopped()) io.restart();
    }
    return pred();
  }
};

inline std::string randomPubkey() {
  std::array<unsigned char, 32> bytes{};
  for (auto& x : bytes) x = static_cast<unsigned char>(g_random_int_range(0, 256));
  gchar* b64 = g_base64_encode(bytes.data(), bytes.size());
  std::string s(b64);
  g_free(b64);
  return s;
}

inline Client::Client(Worker& w, std::size_t i) : worker(w), index(i), ws(asio::make_strand(w.io)) {}

inline void Client::start(const tcp::endpoint& ep, const tcp::endpoint& from, const std::string& host,
                          const std::string& target) {
  auto self = shared_from_this();
  beast::error_code bound;
  auto& socket = beast::get_lowest_layer(ws).socket();
  socket.open(tcp::v4(), bound);
  if (!bound) socket.bind(from, bound);
  if (bound) {
    --worker.connecting;
    if (worker.failed++ == 0) std::fprintf(stderr, "bind failed: %s\n", bound.message().c_str());
    return;
  }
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
               {"device", Json{{"name", "bench " + std::to_string(self->index)},
                               {"platform", "linux"},
                               {"os_version", "12"},
                               {"app_version", "1.0.0"}}},
               {"accepts_incoming", true},
               {"trusted", false}};
      self->send(reg.dump());
      self->read();
    });
  });
}

inline void Client::send(std::string text) {
  out.push_back(std::move(text));
  if (!writing) writeNext();
}

inline void Client::writeNext() {
  writing = true;
  ws.text(true);
  ws.async_write(asio::buffer(out.front()), [self = shared_from_this()](beast::error_code ec, std::size_t) {
    self->out.pop_front();
    self->writing = false;
    if (!ec && !self->out.empty()) self->writeNext();
  });
}

inline void Client::read() {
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

inline void Client::onFrame(const std::string& text) {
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
      Json answer{
          {"t", "answer"}, {"req", req}, {"accepted", false}, {"rights", Json::array()}, {"reason", "declined"}};
      w.sentAt[req + "/a"] = nowMicros();
      send(answer.dump());
    }
  } else if (t == "error") {
    ++w.errors;
  }
}

// urls: the nodes' "ws://127.0.0.1:PORT/v1/ws", devices spread over them in blocks.
// Source addresses: the server admits at most 256 sockets per address, so
// each run of kPerAddress devices of worker `id` comes from its own loopback
// address (127.ID.X.Y), as devices of many homes would.
constexpr int kPerAddress = 200;
inline tcp::endpoint sourceAddress(int id, std::size_t i) {
  const std::size_t n = i / kPerAddress + 1;
  const std::array<unsigned char, 4> bytes{127, static_cast<unsigned char>(1 + id % 250),
                                           static_cast<unsigned char>(n >> 8), static_cast<unsigned char>(n & 255)};
  return {asio::ip::make_address_v4(bytes), 0};
}

inline void connectAll(Worker& w, int id, const std::vector<std::string>& urls, int count) {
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
          // Consecutive blocks per node: device i and its partner i + half
          // (runStep) sit on different nodes, so every relay crosses.
          const std::size_t node = next * endpoints.size() / w.clients.size();
          w.clients[next]->start(endpoints[node], sourceAddress(id, next), hosts[node], "/v1/ws");
          ++next;
        }
        return next == w.clients.size() && w.connecting == 0 && w.registered + w.failed >= w.clients.size();
      },
      600);
}

// Sends connectsPerSecond requests a second for `seconds` on a 2 ms tick,
// client i asking host i + half, then waits (bounded) for the stragglers.
inline void runStep(Worker& w, double connectsPerSecond, double seconds, std::uint64_t& reqCounter) {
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
//   "connect N ID URL..." -> "ready REGISTERED FAILED" (ID: the worker's number)
//   "run CPS SECONDS"  -> "done LOST ERRORS LAT_US LAT_US ..."
//   "quit"             -> "held N", exit
inline int workerMain() {
  Worker w;
  std::uint64_t reqCounter = 0;
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream in(line);
    std::string cmd;
    in >> cmd;
    if (cmd == "connect") {
      int n = 0;
      int id = 0;
      in >> n >> id;
      std::vector<std::string> urls;
      for (std::string u; in >> u;) urls.push_back(u);
      connectAll(w, id, urls, n);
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

}  // namespace bench_load
