// SPDX-License-Identifier: GPL-3.0-or-later
// RawConnection: a plain blocking TCP connection to the server from a chosen
// source address (IPv4 or IPv6) (127.0.0.2 is another client than 127.0.0.1 to the
// server), for tests that play an attacker holding idle connections or
// count the server's sockets. Every read waits at most a bounded time.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <dirent.h>

#include <cstring>
#include <string>

namespace vx::test {

class RawConnection {
 public:
  // Connects from source (port chosen by the kernel) to to:port; IPv6 when
  // the addresses are.
  RawConnection(const std::string& source, int port, const std::string& to = "127.0.0.1") {
    const bool v6 = to.find(':') != std::string::npos;
    fd_ = ::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) return;
    timeval tv{10, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    ::setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    sockaddr_storage from{};
    sockaddr_storage dest{};
    socklen_t size = 0;
    if (v6) {
      auto* f = reinterpret_cast<sockaddr_in6*>(&from);
      auto* d = reinterpret_cast<sockaddr_in6*>(&dest);
      f->sin6_family = d->sin6_family = AF_INET6;
      ::inet_pton(AF_INET6, source.c_str(), &f->sin6_addr);
      ::inet_pton(AF_INET6, to.c_str(), &d->sin6_addr);
      d->sin6_port = htons(static_cast<uint16_t>(port));
      size = sizeof(sockaddr_in6);
    } else {
      auto* f = reinterpret_cast<sockaddr_in*>(&from);
      auto* d = reinterpret_cast<sockaddr_in*>(&dest);
      f->sin_family = d->sin_family = AF_INET;
      ::inet_pton(AF_INET, source.c_str(), &f->sin_addr);
      ::inet_pton(AF_INET, to.c_str(), &d->sin_addr);
      d->sin_port = htons(static_cast<uint16_t>(port));
      size = sizeof(sockaddr_in);
    }
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&from), size) != 0 ||
        ::connect(fd_, reinterpret_cast<sockaddr*>(&dest), size) != 0) {
      ::close(fd_);
      fd_ = -1;
    }
  }
  ~RawConnection() {
    if (fd_ >= 0) ::close(fd_);
  }
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;

  bool connected() const { return fd_ >= 0; }

  // Sends a health request and reads the status line: true for 200; false
  // when the server closed (or reset) the connection instead of answering.
  bool healthAnswered() {
    if (!sendAll("GET /v1/health HTTP/1.1\r\nHost: test\r\n\r\n")) return false;
    std::string got;
    char buf[512];
    while (got.find("\r\n\r\n") == std::string::npos) {
      const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
      if (n <= 0) return false;
      got.append(buf, static_cast<std::size_t>(n));
    }
    return got.rfind("HTTP/1.1 200", 0) == 0;
  }

  // POSTs body to path and reads the answer to its end (the connection
  // closes after it); the status (0: none) and the body.
  int post(const std::string& path, const std::string& body, std::string* answer = nullptr,
           const std::string& bearer = {}) {
    return request("POST", path, body, answer, bearer);
  }

  // Any method; the same as post().
  int request(const std::string& method, const std::string& path, const std::string& body, std::string* answer,
              const std::string& bearer) {
    std::string request = method + " " + path + " HTTP/1.1\r\nHost: test\r\nConnection: close\r\n" +
                          "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) + "\r\n";
    if (!bearer.empty()) request += "Authorization: Bearer " + bearer + "\r\n";
    request += "\r\n" + body;
    if (!sendAll(request)) return 0;
    std::string got;
    char buf[4096];
    for (;;) {
      const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
      if (n <= 0) break;
      got.append(buf, static_cast<std::size_t>(n));
    }
    if (got.rfind("HTTP/1.1 ", 0) != 0 || got.size() < 12) return 0;
    if (answer) {
      const auto end = got.find("\r\n\r\n");
      *answer = end == std::string::npos ? std::string() : got.substr(end + 4);
    }
    return std::stoi(got.substr(9, 3));
  }

 private:
  bool sendAll(const std::string& data) {
    if (fd_ < 0) return false;
    return ::send(fd_, data.data(), data.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(data.size());
  }

  int fd_ = -1;
};

// The port of a "http://127.0.0.1:PORT" address.
inline int portOf(const std::string& baseUrl) { return std::stoi(baseUrl.substr(baseUrl.rfind(':') + 1)); }

// How many sockets process pid has open, read from /proc/PID/fd.
inline int openSocketsOf(int pid) {
  const std::string dir = "/proc/" + std::to_string(pid) + "/fd";
  DIR* d = ::opendir(dir.c_str());
  if (!d) return -1;
  int sockets = 0;
  while (dirent* e = ::readdir(d)) {
    char target[64] = {};
    const std::string link = dir + "/" + e->d_name;
    if (::readlink(link.c_str(), target, sizeof target - 1) > 0 && std::strncmp(target, "socket:", 7) == 0) ++sockets;
  }
  ::closedir(d);
  return sockets;
}

}  // namespace vx::test
