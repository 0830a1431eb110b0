// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/services/session/cursor_feed.h"

#include <stdexcept>
#include <string>

#include "base/log.h"

namespace vx {
namespace {

// Polls the injector for the cursor's shape and forwards a new one to the session. start() sets up
// the periodic timer, and each tick runs sendShape(), which passes the last serial to the injector
// and sends only when an image comes back. The helpers turn the injector's map into a RemoteCursor
// and throw on missing or malformed fields; sendShape() logs that and the timer carries on.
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

std::shared_ptr<CursorFeed> CursorFeed::create(std::shared_ptr<InputInjector> injector,
                                               std::weak_ptr<Session> session) {
  return std::shared_ptr<CursorFeed>(new CursorFeed(std::move(injector), std::move(session)));
}

CursorFeed::CursorFeed(std::shared_ptr<InputInjector> injector, std::weak_ptr<Session> session)
    : injector_(std::move(injector)), session_(std::move(session)) {}

void CursorFeed::start(bool separateCursor) {
  // Stops the earlier timer and forgets its serial first, so a restart begins anew and a call with
  // false simply ends the polling.
  timer_.cancel();
  serial_ = -1;
  if (!separateCursor) return;
  // The feed owns the timer, so a shared pointer in its callback would form a cycle and keep the
  // feed alive.
  std::weak_ptr<CursorFeed> weak = weak_from_this();
  timer_ = Timer::periodic(kPeriod, [weak] {
    if (auto s = weak.lock()) spawn(s->sendShape(), "cursor shape failed: ");
  });
}

Task<void> CursorFeed::sendShape() {
  auto self = shared_from_this();
  auto session = session_.lock();
  // With sending_ set, a tick that comes while an earlier query or send is still waiting does
  // nothing, so slow answers do not pile up.
  if (sending_ || !session || !session->controlReady() || !injector_) co_return;
  sending_ = true;
  try {
    std::optional<rt::Map> image = co_await injector_->cursorImage(serial_);
    // The session may have stopped while the injector was answering, so it is asked again after
    // the wait.
    if (image && !session->stopped()) {
      std::int64_t serial = integer(*image, "serial");
      RemoteCursor cursor = readCursor(*image);
      // Stored only after the whole image was read: a malformed one throws above, and the next
      // tick asks with the old serial again.
      serial_ = serial;
      co_await session->sendCursor(serial, std::move(cursor));
    }
  } catch (const std::exception& e) {
    log(LogLevel::kWarning, std::string("cursor shape failed: ") + e.what());
  }
  sending_ = false;
}

}  // namespace vx
