// The host's cursor image: polled every 50 ms while the client draws the
// cursor itself, sent only when the image's serial changes and never twice
// at once.
#include "base/log.h"
#include "app/services/session/session_engine.h"
#include "app/services/session/control/session_control.h"

namespace vx {
namespace {

std::int64_t integer(const rt::Map& m, const char* key) {
  auto it = m.find(key);
  if (it == m.end()) throw std::runtime_error(std::string("cursor image without ") + key);
  auto n = it->second.number();
  if (!n) throw std::runtime_error(std::string("cursor image with a malformed ") + key);
  return static_cast<std::int64_t>(*n);
}

// The injector's answer ("w", "h", "hx", "hy", "sw", "png"; "serial" is
// read apart).
RemoteCursor readCursor(const rt::Map& m) {
  auto png = m.find("png");
  const rt::Bytes* bytes = png == m.end() ? nullptr : png->second.asBytes();
  if (!bytes) throw std::runtime_error("cursor image without png");
  return RemoteCursor{*bytes, integer(m, "w"), integer(m, "h"), integer(m, "hx"), integer(m, "hy"), integer(m, "sw")};
}

}  // namespace

void SessionEngine::startCursorTimer(bool separateCursor) {
  cursorTimer_.cancel();
  cursorSerial_ = -1;
  if (!separateCursor) return;
  std::weak_ptr<SessionEngine> weak = weak_from_this();
  cursorTimer_ = Timer::periodic(kCursorPeriod, [weak] {
    if (auto s = weak.lock()) spawn(s->sendCursorShape(), "cursor shape failed: ");
  });
}

Task<void> SessionEngine::sendCursorShape() {
  auto self = shared_from_this();
  if (cursorSending_ || !cipher_ || !controlOpen_ || !injector_) co_return;
  cursorSending_ = true;
  try {
    std::optional<rt::Map> image = co_await injector_->cursorImage(cursorSerial_);
    if (image && !stopped()) {
      std::int64_t serial = integer(*image, "serial");
      RemoteCursor cursor = readCursor(*image);
      cursorSerial_ = serial;
      co_await control_->sendCursor(serial, std::move(cursor));
    }
  } catch (const std::exception& e) {
    log(LogLevel::kWarning, std::string("cursor shape failed: ") + e.what());
  }
  cursorSending_ = false;
}

}  // namespace vx
