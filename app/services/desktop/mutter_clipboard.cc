// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/services/desktop/mutter_clipboard.h"

#include "base/completer.h"

namespace vx {

MutterClipboard::MutterClipboard(std::shared_ptr<rt::MutterHost> host, std::shared_ptr<Clipboard> fallback)
    : host_(std::move(host)), fallback_(std::move(fallback)) {}

Task<std::optional<std::string>> MutterClipboard::readText() {
  auto session = host_->inputSession("");
  rt::MutterSelection* selection = session ? session->selection() : nullptr;
  if (!selection) {
    if (!fallback_) co_return std::nullopt;
    co_return co_await fallback_->readText();
  }
  if (selection->owned()) co_return selection->offered();
  if (readFrom_.lock() == session && readAt_ == selection->changes()) co_return lastRead_;
  const std::uint64_t changes = selection->changes();
  Completer<std::optional<std::string>> read;
  selection->read([read](std::optional<std::string> text) mutable { read.complete(std::move(text)); });
  std::optional<std::string> text = co_await read.future();
  readFrom_ = session;
  readAt_ = changes;
  lastRead_ = text;
  co_return text;
}

Task<void> MutterClipboard::writeText(std::string text) {
  auto session = host_->inputSession("");
  rt::MutterSelection* selection = session ? session->selection() : nullptr;
  if (!selection) {
    if (fallback_) co_await fallback_->writeText(std::move(text));
    co_return;
  }
  selection->offer(std::move(text));
}

}  // namespace vx
