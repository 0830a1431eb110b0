// Clipboard polling: every 2 s the local plain text goes to the peer when it
// is new, not empty and under 262,144 characters; on the client only while
// the user allows it for the session. The control protocol keeps
// the last text seen or sent; text the peer sent becomes it, so it never
// echoes back.
#include <glib.h>

#include "app/services/session/session_engine.h"
#include "app/services/session/control/session_control.h"

namespace vx {

void SessionEngine::startClipboardSync() {
  clipboardTimer_.cancel();
  if (!clipboard_ || !(hasRight(SessionRight::clipboard) || hasRight(SessionRight::control))) return;
  // The client's clipboard goes to the host only when the user allowed it.
  if (role_ == SessionRole::client && !clipboardSharing_) return;
  std::weak_ptr<SessionEngine> weak = weak_from_this();
  clipboardTimer_ = Timer::periodic(kClipboardPeriod, [weak] {
    if (auto s = weak.lock()) spawn(s->pollClipboard(), "vexel: clipboard poll failed: ");
  });
}

Task<void> SessionEngine::pollClipboard() {
  auto self = shared_from_this();
  // A slow clipboard owner must not stack reads up.
  if (clipboardPolling_) co_return;
  clipboardPolling_ = true;
  std::optional<std::string> text;
  try {
    text = co_await clipboard_->readText();
  } catch (const std::exception&) {
    // Errors are ignored: the next tick tries again.
  }
  clipboardPolling_ = false;
  if (!text || text->empty() || *text == control_->lastClipboardText() || stopped()) co_return;
  // Characters, not bytes: the text is UTF-8.
  std::size_t chars = g_utf8_validate(text->data(), static_cast<gssize>(text->size()), nullptr)
                          ? static_cast<std::size_t>(g_utf8_strlen(text->data(), static_cast<gssize>(text->size())))
                          : text->size();
  if (chars >= kClipboardLimit) co_return;
  control_->sendClipboard(std::move(*text));
}

}  // namespace vx
