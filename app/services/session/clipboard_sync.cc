// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/services/session/clipboard_sync.h"

#include <glib.h>

#include "base/task.h"

namespace vx {

std::shared_ptr<ClipboardSync> ClipboardSync::create(std::shared_ptr<Clipboard> clipboard,
                                                     std::weak_ptr<Session> session) {
  return std::shared_ptr<ClipboardSync>(new ClipboardSync(std::move(clipboard), std::move(session)));
}

ClipboardSync::ClipboardSync(std::shared_ptr<Clipboard> clipboard, std::weak_ptr<Session> session)
    : clipboard_(std::move(clipboard)), session_(std::move(session)) {}

void ClipboardSync::start() {
  timer_.cancel();
  if (!clipboard_) return;
  // The timer belongs to this object, so a strong reference in its callback would form a cycle and
  // keep both alive.
  std::weak_ptr<ClipboardSync> weak = weak_from_this();
  timer_ = Timer::periodic(kPeriod, [weak] {
    if (auto s = weak.lock()) spawn(s->poll(), "vexel: clipboard poll failed: ");
  });
}

Task<void> ClipboardSync::poll() {
  auto self = shared_from_this();
  if (polling_) co_return;
  polling_ = true;
  std::optional<std::string> text;
  try {
    text = co_await clipboard_->readText();
  } catch (const std::exception&) {
    // Errors are ignored: the next tick tries again.
  }
  // Reached after a caught failure too; otherwise one failed read would block later polls.
  polling_ = false;
  auto session = session_.lock();
  // The session is consulted after the read, so text the peer sent meanwhile already counts as the
  // last text.
  if (!session || !text || text->empty() || *text == session->lastClipboardText() || session->stopped()) co_return;
  // Characters, not bytes: the text is UTF-8.
  std::size_t chars = g_utf8_validate(text->data(), static_cast<gssize>(text->size()), nullptr)
                          ? static_cast<std::size_t>(g_utf8_strlen(text->data(), static_cast<gssize>(text->size())))
                          : text->size();
  // Text of 262,143 characters passes and 262,144 does not. "é" counts as one though it takes two
  // bytes; invalid UTF-8 is counted in bytes.
  if (chars >= kLimit) co_return;
  session->sendClipboard(std::move(*text));
}

}  // namespace vx
