// SPDX-License-Identifier: GPL-3.0-or-later
// Turns webrtcbin's GstPromise replies into awaitable results on the main
// loop. The promise's change function runs on a webrtcbin thread: it copies
// the reply and hops to the main loop, where the pending Completer of that
// promise is completed (or failed when the promise was interrupted or the
// reply carries an "error"). Completers never leave the main thread: the C
// side only holds a weak reference to the bridge and the promise's number.
#pragma once

#include <gst/gst.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "app/services/webrtc/gst/gst_handles.h"
#include "base/completer.h"

namespace vx::webrtc::gst {

class GstPromiseBridge : public std::enable_shared_from_this<GstPromiseBridge> {
 public:
  // The reply structure; null when the operation replies with nothing.
  using Reply = std::shared_ptr<GstStructure>;

  struct Pending {
    PromisePtr promise;  // hand .get() to the action signal, then drop it
    Completer<Reply> reply;
  };

  static std::shared_ptr<GstPromiseBridge> create() {
    return std::shared_ptr<GstPromiseBridge>(new GstPromiseBridge());
  }

  // Main thread: a new promise and the Completer its reply will complete.
  // what names the operation in errors ("create-offer").
  Pending make(const std::string& what);

  // Fails every pending reply (the pipeline is going away).
  void failAll(const std::string& why);

 private:
  GstPromiseBridge() = default;
  struct Entry {
    std::string what;
    Completer<Reply> reply;
  };
  void finish(std::uint64_t id, GstPromiseResult result, Reply reply);

  std::map<std::uint64_t, Entry> pending_;
  std::uint64_t nextId_ = 1;
};

}  // namespace vx::webrtc::gst
