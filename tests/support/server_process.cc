#include "tests/support/server_process.h"

#include <csignal>
#include <cstdlib>

#include "tests/support/loop.h"

namespace vx::test {

ServerProcess::ServerProcess(std::string binary) : binary_(std::move(binary)), alive_(new Alive{this}) {
  if (binary_.empty()) binary_ = std::string(VX_BIN_DIR) + "/vexel-server";
}

ServerProcess::~ServerProcess() {
  if (running()) stop(SIGKILL, std::chrono::seconds(5));
  // Callbacks still pending see self == nullptr; the last one frees alive_.
  alive_->self = nullptr;
  if (alive_->pending == 0) delete alive_;
}

bool ServerProcess::start(const std::vector<std::string>& args, std::chrono::milliseconds limit) {
  std::vector<const char*> argv{binary_.c_str()};
  bool hasListen = false;
  for (const auto& a : args) {
    argv.push_back(a.c_str());
    if (a.rfind("--listen", 0) == 0) hasListen = true;
  }
  if (!hasListen) argv.push_back("--listen=127.0.0.1:0");
  argv.push_back(nullptr);
  GError* err = nullptr;
  GSubprocess* p = g_subprocess_newv(argv.data(),
                                     GSubprocessFlags(G_SUBPROCESS_FLAGS_STDOUT_PIPE | G_SUBPROCESS_FLAGS_STDERR_MERGE),
                                     &err);
  if (!p) {
    lines_.push_back(std::string("spawn failed: ") + (err ? err->message : "?"));
    g_clear_error(&err);
    return false;
  }
  proc_ = GObjectPtr<GSubprocess>::adopt(p);
  exited_ = false;
  eof_ = false;
  baseUrl_.clear();
  out_ = GObjectPtr<GDataInputStream>::adopt(g_data_input_stream_new(g_subprocess_get_stdout_pipe(p)));
  readNextLine();
  ++alive_->pending;
  g_subprocess_wait_async(p, nullptr, &ServerProcess::onExited, alive_);
  runLoopUntil([this] { return !baseUrl_.empty() || eof_; }, limit);
  return !baseUrl_.empty();
}

void ServerProcess::readNextLine() {
  ++alive_->pending;
  g_data_input_stream_read_line_async(out_.get(), G_PRIORITY_DEFAULT, nullptr, &ServerProcess::onLine, alive_);
}

void ServerProcess::onLine(GObject* source, GAsyncResult* result, gpointer data) {
  auto* alive = static_cast<Alive*>(data);
  gsize len = 0;
  GError* err = nullptr;
  char* line = g_data_input_stream_read_line_finish(G_DATA_INPUT_STREAM(source), result, &len, &err);
  g_clear_error(&err);
  ServerProcess* self = alive->self;
  if (--alive->pending == 0 && !self) delete alive;
  // A read of an earlier run's output (the process was started again).
  if (!self || G_OBJECT(self->out_.get()) != source) {
    g_free(line);
    return;
  }
  if (!line) {
    self->eof_ = true;
    return;
  }
  std::string text(line, len);
  g_free(line);
  const std::string marker = "listening on ";
  if (self->baseUrl_.empty() && text.rfind(marker, 0) == 0) self->baseUrl_ = text.substr(marker.size());
  self->lines_.push_back(std::move(text));
  self->readNextLine();
}

std::optional<int> ServerProcess::stop(int signo, std::chrono::milliseconds limit) {
  if (!proc_) return std::nullopt;
  if (!exited_) {
    g_subprocess_send_signal(proc_.get(), signo);
    if (!runLoopUntil([this] { return exited_; }, limit)) {
      g_subprocess_force_exit(proc_.get());
      runLoopUntil([this] { return exited_; }, std::chrono::seconds(5));
      return std::nullopt;
    }
    // Let the last output lines arrive.
    runLoopUntil([this] { return eof_; }, std::chrono::seconds(2));
  }
  return exitStatus_;
}

void ServerProcess::onExited(GObject* source, GAsyncResult* result, gpointer data) {
  auto* alive = static_cast<Alive*>(data);
  g_subprocess_wait_finish(G_SUBPROCESS(source), result, nullptr);
  ServerProcess* self = alive->self;
  if (--alive->pending == 0 && !self) delete alive;
  if (!self || G_OBJECT(self->proc_.get()) != source) return;
  auto* p = G_SUBPROCESS(source);
  self->exited_ = true;
  self->exitStatus_ = g_subprocess_get_if_exited(p) ? g_subprocess_get_exit_status(p) : 128 + g_subprocess_get_term_sig(p);
}

bool ServerProcess::running() const { return proc_ && !exited_; }

std::string ServerProcess::signalingUrl() const {
  std::string url = baseUrl_;
  if (url.rfind("https://", 0) == 0) {
    url.replace(0, 5, "wss");
  } else if (url.rfind("http://", 0) == 0) {
    url.replace(0, 4, "ws");
  }
  return url + "/v1/ws";
}

int ServerProcess::pid() const {
  if (!proc_) return 0;
  const char* id = g_subprocess_get_identifier(proc_.get());
  return id ? std::atoi(id) : 0;
}

bool ServerProcess::outputContains(const std::string& needle) const {
  for (const auto& l : lines_)
    if (l.find(needle) != std::string::npos) return true;
  return false;
}

}  // namespace vx::test
