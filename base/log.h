// SPDX-License-Identifier: GPL-3.0-or-later
// Diagnostic log: plain lines on standard output, no time stamps. Each line
// has a level; lines below the least level written are dropped before they
// reach the sink. That level comes from VX_LOG_LEVEL ("debug", "info",
// "warning" or "error") at start, "info" when unset or unknown, so an
// operator can quiet a busy service to its warnings and errors.
// When standard output is the journal (systemd sets JOURNAL_STREAM to its
// device and inode), each line starts with its priority as "<N>" (the
// sd-daemon prefixes: 7 debug, 6 info, 4 warning, 3 error), so journald
// stores the level; anywhere else the lines are unchanged.
// Never pass a secret (password, proof, token, key) to it.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vx {

enum class LogLevel { kDebug, kInfo, kWarning, kError };

// An info line.
void log(std::string_view line);
void log(LogLevel level, std::string_view line);

// The least level written; setLogLevel returns the previous one.
LogLevel logLevel();
LogLevel setLogLevel(LogLevel level);
// "debug", "info", "warning", "error"; none for any other text.
std::optional<LogLevel> parseLogLevel(std::string_view name);

// True when `journalStream` (JOURNAL_STREAM's value, "DEVICE:INODE") names
// the file open on descriptor `fd`.
bool isJournalStream(const char* journalStream, int fd);
// The line as written to standard output: with its "<N>" priority prefix
// for the journal, as it is otherwise.
std::string formatLogLine(LogLevel level, std::string_view line, bool journal);

// Replaces where lines go (tests capture them); returns the previous sink.
// An empty sink restores standard output.
using LogSink = std::function<void(std::string_view)>;
LogSink setLogSink(LogSink sink);

}  // namespace vx
