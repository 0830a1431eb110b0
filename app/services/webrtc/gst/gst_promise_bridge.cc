// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/services/webrtc/gst/gst_promise_bridge.h"

#include <stdexcept>

#include "app/services/webrtc/gst/gst_thread_hop.h"

namespace vx::webrtc::gst {

namespace {

// Travels with the promise as its user data; the promise's destroy notify frees it.
struct Context {
  std::weak_ptr<GstPromiseBridge> bridge;
  std::uint64_t id;
};

}  // namespace

// The entry goes into the map before the promise exists, so even an immediate reply finds it. Ids
// count up from 1 and are not reused: a late reply cannot match a newer request.
GstPromiseBridge::Pending GstPromiseBridge::make(const std::string& what) {
  const std::uint64_t id = nextId_++;
  Completer<Reply> reply;
  pending_.emplace(id, Entry{what, reply});
  auto* ctx = new Context{weak_from_this(), id};
  GstPromise* p = gst_promise_new_with_change_func(
      [](GstPromise* promise, gpointer data) {
        auto* c = static_cast<Context*>(data);
        // Already replied or interrupted: this does not block.
        const GstPromiseResult result = gst_promise_wait(promise);
        Reply copy;
        // The promise keeps ownership of its reply, hence the copy. An interrupted promise leaves
        // it null.
        if (result == GST_PROMISE_RESULT_REPLIED) {
          if (const GstStructure* s = gst_promise_get_reply(promise))
            copy = Reply(gst_structure_copy(s), gst_structure_free);
        }
        const std::uint64_t id = c->id;
        hopToMain(c->bridge, [id, result, copy](GstPromiseBridge& b) { b.finish(id, result, copy); });
      },
      ctx, [](gpointer data) { delete static_cast<Context*>(data); });
  return Pending{PromisePtr(p), reply};
}

// An id that failAll already took out is ignored, so no request is settled twice.
void GstPromiseBridge::finish(std::uint64_t id, GstPromiseResult result, Reply reply) {
  auto it = pending_.find(id);
  if (it == pending_.end()) return;
  Entry entry = std::move(it->second);
  pending_.erase(it);
  if (result != GST_PROMISE_RESULT_REPLIED) {
    entry.reply.fail(std::runtime_error(entry.what + " was interrupted"));
    return;
  }
  if (reply) {
    GError* raw = nullptr;
    // gst_structure_get hands out its own copy of the GError, which ErrorPtr frees.
    if (gst_structure_get(reply.get(), "error", G_TYPE_ERROR, &raw, nullptr) && raw) {
      ErrorPtr error(raw);
      entry.reply.fail(std::runtime_error(entry.what + " failed: " + error->message));
      return;
    }
  }
  entry.reply.complete(std::move(reply));
}

void GstPromiseBridge::failAll(const std::string& why) {
  // The loop walks a local map, so entries added meanwhile to pending_ do not disturb it.
  auto pending = std::move(pending_);
  pending_.clear();
  for (auto& [id, entry] : pending) entry.reply.fail(std::runtime_error(entry.what + ": " + why));
}

}  // namespace vx::webrtc::gst
