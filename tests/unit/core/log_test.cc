// Log levels: the names an operator writes, and lines below the least level
// never reaching the sink.
#include "base/log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vx {
namespace {

TEST(LogTest, ParsesTheLevelNamesOnly) {
  EXPECT_EQ(parseLogLevel("debug"), LogLevel::kDebug);
  EXPECT_EQ(parseLogLevel("info"), LogLevel::kInfo);
  EXPECT_EQ(parseLogLevel("warning"), LogLevel::kWarning);
  EXPECT_EQ(parseLogLevel("error"), LogLevel::kError);
  for (const char* other : {"", "Warning", "warn", "ERROR", "2", " info"}) EXPECT_FALSE(parseLogLevel(other)) << other;
}

TEST(LogTest, DropsLinesBelowTheLeastLevel) {
  std::vector<std::string> seen;
  LogSink previous = setLogSink([&](std::string_view line) { seen.emplace_back(line); });
  const LogLevel before = setLogLevel(LogLevel::kWarning);
  log(LogLevel::kDebug, "d");
  log("plain");  // an info line
  log(LogLevel::kInfo, "i");
  log(LogLevel::kWarning, "w");
  log(LogLevel::kError, "e");
  EXPECT_EQ(setLogLevel(LogLevel::kDebug), LogLevel::kWarning);
  log(LogLevel::kDebug, "d2");
  setLogLevel(before);
  setLogSink(std::move(previous));
  EXPECT_EQ(seen, (std::vector<std::string>{"w", "e", "d2"}));
}

}  // namespace
}  // namespace vx
