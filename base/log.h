// Diagnostic log: plain lines on standard output, no levels, no time stamps.
// Never pass a secret (password, proof, token, key) to it.
#pragma once

#include <functional>
#include <string_view>

namespace vx {

void log(std::string_view line);

// Replaces where lines go (tests capture them); returns the previous sink.
// An empty sink restores standard output.
using LogSink = std::function<void(std::string_view)>;
LogSink setLogSink(LogSink sink);

}  // namespace vx
