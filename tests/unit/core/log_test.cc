// SPDX-License-Identifier: GPL-3.0-or-later
// Log levels: the names an operator writes, and lines below the least level
// never reaching the sink.
#include "base/log.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>

#include <string>
#include <vector>

namespace vx {
namespace {

// Checks how level names are read, how the least level filters lines, how the journal prefix is
// built and how a journal descriptor is recognised. The sink and the least level are global
// settings whose setters hand back the former value, so the filter test can put both back before
// it compares. The other tests pass in everything they need.
TEST(LogTest, ParsesTheLevelNamesOnly) {
  EXPECT_EQ(parseLogLevel("debug"), LogLevel::kDebug);
  EXPECT_EQ(parseLogLevel("info"), LogLevel::kInfo);
  EXPECT_EQ(parseLogLevel("warning"), LogLevel::kWarning);
  EXPECT_EQ(parseLogLevel("error"), LogLevel::kError);
  // The match is exact: other case, short forms, numbers and a leading space are refused.
  for (const char* other : {"", "Warning", "warn", "ERROR", "2", " info"}) EXPECT_FALSE(parseLogLevel(other)) << other;
}

TEST(LogTest, DropsLinesBelowTheLeastLevel) {
  std::vector<std::string> seen;
  // The lambda refers to `seen`, so the old sink must be back before `seen` goes out of scope.
  LogSink previous = setLogSink([&](std::string_view line) { seen.emplace_back(line); });
  const LogLevel before = setLogLevel(LogLevel::kWarning);
  log(LogLevel::kDebug, "d");
  log("plain");  // an info line
  log(LogLevel::kInfo, "i");
  log(LogLevel::kWarning, "w");
  log(LogLevel::kError, "e");
  // The setter returns the level it replaces, so this line checks that kWarning was in force and
  // also opens the filter for "d2".
  EXPECT_EQ(setLogLevel(LogLevel::kDebug), LogLevel::kWarning);
  log(LogLevel::kDebug, "d2");
  setLogLevel(before);
  setLogSink(std::move(previous));
  EXPECT_EQ(seen, (std::vector<std::string>{"w", "e", "d2"}));
}

TEST(LogTest, LinesForTheJournalCarryTheirPriority) {
  // The digits are syslog severities, which fall as urgency rises; 5 (notice) has no level here.
  const std::vector<std::pair<LogLevel, const char*>> cases = {
      {LogLevel::kDebug, "<7>x"}, {LogLevel::kInfo, "<6>x"}, {LogLevel::kWarning, "<4>x"}, {LogLevel::kError, "<3>x"}};
  for (const auto& [level, expected] : cases) {
    EXPECT_EQ(formatLogLine(level, "x", true), expected);
    EXPECT_EQ(formatLogLine(level, "x", false), "x");
  }
}

// systemd names the journal's stream by device and inode; only the file
// open on the descriptor matches.
TEST(LogTest, TheJournalIsRecognisedByTheDeviceAndInodeOfTheDescriptor) {
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  const int fd = fileno(file);
  struct stat st{};
  ASSERT_EQ(fstat(fd, &st), 0);
  const std::string dev = std::to_string(st.st_dev);
  const std::string ino = std::to_string(st.st_ino);
  EXPECT_TRUE(isJournalStream((dev + ":" + ino).c_str(), fd));
  // Near misses: the next inode, a device alone, no text, no numbers, and the right pair with a
  // trailing character, so matching a prefix is not enough.
  const std::vector<std::string> others = {dev + ":" + std::to_string(st.st_ino + 1), dev, "", "x:y",
                                           dev + ":" + ino + "x"};
  for (const std::string& other : others) {
    EXPECT_FALSE(isJournalStream(other.c_str(), fd)) << other;
  }
  EXPECT_FALSE(isJournalStream(nullptr, fd));
  std::fclose(file);
}

}  // namespace
}  // namespace vx
