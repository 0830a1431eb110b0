// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/log.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace vx {
namespace {
LogSink& sink() {
  static LogSink s;
  return s;
}

std::atomic<LogLevel>& least() {
  static std::atomic<LogLevel> level{[] {
    const char* env = std::getenv("VX_LOG_LEVEL");
    return parseLogLevel(env ? env : "").value_or(LogLevel::kInfo);
  }()};
  return level;
}
bool toJournal() {
  static const bool journal = isJournalStream(std::getenv("JOURNAL_STREAM"), STDOUT_FILENO);
  return journal;
}
}  // namespace

bool isJournalStream(const char* journalStream, int fd) {
  if (!journalStream || !*journalStream) return false;
  std::uintmax_t device = 0;
  std::uintmax_t inode = 0;
  char rest = 0;
  if (std::sscanf(journalStream, "%" SCNuMAX ":%" SCNuMAX "%c", &device, &inode, &rest) != 2) return false;
  struct stat st{};
  if (fstat(fd, &st) != 0) return false;
  return static_cast<std::uintmax_t>(st.st_dev) == device && static_cast<std::uintmax_t>(st.st_ino) == inode;
}

std::string formatLogLine(LogLevel level, std::string_view line, bool journal) {
  std::string out;
  if (journal) {
    switch (level) {
      case LogLevel::kDebug:
        out = "<7>";
        break;
      case LogLevel::kInfo:
        out = "<6>";
        break;
      case LogLevel::kWarning:
        out = "<4>";
        break;
      case LogLevel::kError:
        out = "<3>";
        break;
    }
  }
  out.append(line);
  return out;
}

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
    s(line);
    return;
  }
  std::string out = formatLogLine(level, line, toJournal());
  out.push_back('\n');
  std::fwrite(out.data(), 1, out.size(), stdout);
  std::fflush(stdout);
}

LogSink setLogSink(LogSink s) {
  LogSink previous = std::move(sink());
  sink() = std::move(s);
  return previous;
}

}  // namespace vx
