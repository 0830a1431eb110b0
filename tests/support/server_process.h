// ServerProcess: the built vexel-server binary run as a child process for
// tests and benchmarks. It listens on a free loopback port ("--listen
// 127.0.0.1:0" unless the arguments say otherwise); start() waits for its
// "listening on" line and keeps every output line for later checks.
// Main thread only.
#pragma once

#include <gio/gio.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "app/core/gobject_ptr.h"

namespace vx::test {

class ServerProcess {
 public:
  // binary: path of vexel-server; empty means the one in this build tree.
  explicit ServerProcess(std::string binary = {});
  ~ServerProcess();
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  // Starts the server with args; true once it listens (within limit).
  bool start(const std::vector<std::string>& args,
             std::chrono::milliseconds limit = std::chrono::seconds(10));
  // Sends signo and waits for the exit; the exit status (none: still
  // running after limit, then it is killed).
  std::optional<int> stop(int signo = 15, std::chrono::milliseconds limit = std::chrono::seconds(10));
  bool running() const;

  const std::string& baseUrl() const { return baseUrl_; }  // "http://127.0.0.1:PORT"
  std::string signalingUrl() const;                         // "ws://127.0.0.1:PORT/v1/ws"
  int pid() const;
  // Every line written so far (standard output and error, in order).
  const std::vector<std::string>& lines() const { return lines_; }
  bool outputContains(const std::string& needle) const;

 private:
  void readNextLine();
  static void onLine(GObject* source, GAsyncResult* result, gpointer data);
  static void onExited(GObject* source, GAsyncResult* result, gpointer data);

  std::string binary_;
  GObjectPtr<GSubprocess> proc_;
  GObjectPtr<GDataInputStream> out_;
  std::vector<std::string> lines_;
  std::string baseUrl_;
  bool eof_ = false;
  bool exited_ = false;
  int exitStatus_ = -1;
  struct Alive {
    ServerProcess* self;
    int pending = 0;  // GIO callbacks still holding this
  };
  Alive* alive_;
};

}  // namespace vx::test
