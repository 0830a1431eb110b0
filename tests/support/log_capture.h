// Captures the diagnostic log for the lifetime of the object.
#pragma once

#include <string>
#include <vector>

#include "app/core/log.h"

namespace vx::test {

class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  const std::vector<std::string>& lines() const { return lines_; }
  bool contains(const std::string& needle) const;
  bool anyContains(const std::string& needle) const { return contains(needle); }
  std::size_t count(const std::string& needle) const;
  void clear() { lines_.clear(); }

 private:
  std::vector<std::string> lines_;
  LogSink previous_;
};

}  // namespace vx::test
