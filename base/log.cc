/*
 * Drops lines below the current level and hands the rest to one process-wide sink, or to standard
 * output while that sink is empty.
 */
#include "base/log.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace vx {
namespace {
LogSink& sink() {
  static LogSink s;
  return s;
}

// The environment is read once, on first use; after that only setLogLevel changes the level.
std::atomic<LogLevel>& least() {
  static std::atomic<LogLevel> level{[] {
    const char* env = std::getenv("VX_LOG_LEVEL");
    return parseLogLevel(env ? env : "").value_or(LogLevel::kInfo);
  }()};
  return level;
}
}  // namespace

std::optional<LogLevel> parseLogLevel(std::string_view name) {
  if (name == "debug") return LogLevel::kDebug;
  if (name == "info") return LogLevel::kInfo;
  if (name == "warning") return LogLevel::kWarning;
  if (name == "error") return LogLevel::kError;
  return std::nullopt;
}

LogLevel logLevel() { return least().load(); }

LogLevel setLogLevel(LogLevel level) { return least().exchange(level); }

void log(std::string_view line) { log(LogLevel::kInfo, line); }

void log(LogLevel level, std::string_view line) {
  if (level < least().load()) return;
  if (auto& s = sink()) {
    // The sink gets the bare line, without its level or a newline.
    s(line);
    return;
  }
  std::string out(line);
  out.push_back('\n');
  // Line and newline go out in one call, so lines from several threads do not mix.
  std::fwrite(out.data(), 1, out.size(), stdout);
  std::fflush(stdout);
}

LogSink setLogSink(LogSink s) {
  LogSink previous = std::move(sink());
  sink() = std::move(s);
  return previous;
}

}  // namespace vx
