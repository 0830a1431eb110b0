// SPDX-License-Identifier: GPL-3.0-or-later
// Owning pointer to a GObject, shared by the app, the runtime, the shell and
// the server. Construction is explicit about ownership: adopt() takes over a
// reference the caller already owns (the result of a *_new or *_finish call),
// addRef() adds a reference of its own. The reference is dropped with
// g_object_unref on destruction or reset(). Any thread, like the GObject
// reference count itself. Header-only, so no layer gains a link dependency.
#pragma once

#include <glib-object.h>

#include <utility>

namespace vx {

template <typename T>
class GObjectPtr {
 public:
  GObjectPtr() = default;
  static GObjectPtr adopt(T* p) { return GObjectPtr(p); }
  static GObjectPtr addRef(T* p) { return GObjectPtr(p ? static_cast<T*>(g_object_ref(p)) : nullptr); }

  GObjectPtr(GObjectPtr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  GObjectPtr& operator=(GObjectPtr&& o) noexcept {
    if (this != &o) {
      reset();
      p_ = std::exchange(o.p_, nullptr);
    }
    return *this;
  }
  GObjectPtr(const GObjectPtr& o) : p_(o.p_ ? static_cast<T*>(g_object_ref(o.p_)) : nullptr) {}
  GObjectPtr& operator=(const GObjectPtr& o) {
    if (this != &o) *this = addRef(o.p_);
    return *this;
  }
  ~GObjectPtr() { reset(); }

  void reset() {
    if (T* p = std::exchange(p_, nullptr)) g_object_unref(p);
  }
  T* get() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }

 private:
  explicit GObjectPtr(T* p) : p_(p) {}
  T* p_ = nullptr;
};

}  // namespace vx
