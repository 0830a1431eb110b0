// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/services/desktop/runtime_native_channel.h"

#include "base/completer.h"
#include "base/errors.h"

namespace vx {

RuntimeNativeChannel::RuntimeNativeChannel(std::weak_ptr<rt::Messenger> messenger, std::string name)
    : messenger_(std::move(messenger)), name_(std::move(name)) {}

Task<rt::MethodResult> RuntimeNativeChannel::invoke(const std::string& method, rt::Value args) {
  auto messenger = messenger_.lock();
  if (!messenger) co_return rt::MethodResult::noHandler();
  Completer<rt::MethodResult> answer;
  Task<rt::MethodResult> result = answer.future();
  // Only the reply holds the Completer: when the messenger is destroyed with
  // the call in flight, the reply goes with it and the wait ends with
  // BrokenPromise instead of hanging.
  messenger->invokeMethod(name_, method, args,
                          [answer = std::move(answer)](rt::MethodResult r) mutable { answer.complete(std::move(r)); });
  messenger.reset();
  try {
    co_return co_await std::move(result);
  } catch (const BrokenPromise&) {
  }
  co_return rt::MethodResult::noHandler();
}

}  // namespace vx
