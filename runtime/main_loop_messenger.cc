// SPDX-License-Identifier: GPL-3.0-or-later
#include "runtime/main_loop_messenger.h"

#include <glib.h>

#include <deque>
#include <exception>
#include <functional>
#include <map>

namespace vx::rt {

struct MainLoopMessenger::Core : std::enable_shared_from_this<Core> {
  std::deque<std::function<void()>> queue;
  std::map<std::string, MethodHandler> handlers;
  guint source = 0;

  void post(std::function<void()> fn) {
    queue.push_back(std::move(fn));
    if (source) return;
    // The source holds only a weak reference: a messenger destroyed with work
    // still queued simply drops it.
    auto* weak = new std::weak_ptr<Core>(weak_from_this());
    source = g_idle_add_full(G_PRIORITY_DEFAULT, &Core::drain, weak,
                             [](gpointer d) { delete static_cast<std::weak_ptr<Core>*>(d); });
  }

  static gboolean drain(gpointer data) {
    auto core = static_cast<std::weak_ptr<Core>*>(data)->lock();
    if (!core) return G_SOURCE_REMOVE;
    // Only what is queued now: work queued while draining waits for the next
    // pass, so a handler that keeps calling cannot starve the main loop.
    auto batch = core->queue.size();
    while (batch-- > 0 && !core->queue.empty()) {
      auto fn = std::move(core->queue.front());
      core->queue.pop_front();
      fn();
      if (core.use_count() == 1) {
        // The messenger was destroyed by the callback: stop here.
        core->source = 0;
        return G_SOURCE_REMOVE;
      }
    }
    if (!core->queue.empty()) return G_SOURCE_CONTINUE;
    core->source = 0;
    return G_SOURCE_REMOVE;
  }

  // The reply handed to a handler: answers once, later, on the main loop.
  static Reply deferredReply(std::weak_ptr<Core> weak, Reply callerReply) {
    auto answered = std::make_shared<bool>(false);
    auto target = std::make_shared<Reply>(std::move(callerReply));
    return [weak, answered, target](MethodResult result) {
      if (*answered) {
        g_warning("native channel: a handler answered one call twice");
        return;
      }
      *answered = true;
      auto core = weak.lock();
      if (!core) return;
      core->post([target, result = std::move(result)]() mutable { (*target)(std::move(result)); });
    };
  }

  void deliver(const std::string& channel, const std::string& method, const Value& args, Reply reply) {
    auto it = handlers.find(channel);
    if (it == handlers.end()) {
      reply(MethodResult::noHandler());
      return;
    }
    auto handler = it->second;  // the handler may replace itself while running
    try {
      handler(method, args, reply);
    } catch (const std::exception& e) {
      reply(MethodResult::error("handler_failed", e.what()));
    } catch (...) {
      reply(MethodResult::error("handler_failed", "unknown error"));
    }
  }
};

MainLoopMessenger::MainLoopMessenger() : core_(std::make_shared<Core>()) {}

MainLoopMessenger::~MainLoopMessenger() {
  if (core_->source) g_source_remove(core_->source);
  core_->source = 0;
}

void MainLoopMessenger::invokeMethod(const std::string& channel, const std::string& method, const Value& args,
                                     Reply reply) {
  std::weak_ptr<Core> weak = core_;
  Reply answer = Core::deferredReply(weak, std::move(reply));
  // The arguments are copied here: later changes by the caller do not reach
  // the handler.
  core_->post([weak, channel, method, args, answer]() {
    if (auto core = weak.lock()) core->deliver(channel, method, args, answer);
  });
}

void MainLoopMessenger::setMethodHandler(const std::string& channel, MethodHandler handler) {
  if (handler) {
    core_->handlers[channel] = std::move(handler);
  } else {
    core_->handlers.erase(channel);
  }
}

}  // namespace vx::rt
