// SPDX-License-Identifier: GPL-3.0-or-later
// Helpers for GStreamer callbacks: a heap weak reference handed to a C signal
// as its user data (freed by the closure's destroy notify, on whatever thread
// drops the signal), and the hop from a streaming thread to the main loop
// that runs the handler only while the object still lives. Handlers must
// copy what they need out of GStreamer's arguments before hopping.
#pragma once

#include <glib-object.h>

#include <exception>
#include <memory>
#include <string>
#include <utility>

#include "base/log.h"
#include "base/scheduler.h"

namespace vx::webrtc::gst {

template <typename T>
gpointer newWeakData(const std::shared_ptr<T>& self) {
  return new std::weak_ptr<T>(self);
}

template <typename T>
void deleteWeakData(gpointer data, GClosure*) {
  delete static_cast<std::weak_ptr<T>*>(data);
}

template <typename T>
void deleteWeakDataPlain(gpointer data) {
  delete static_cast<std::weak_ptr<T>*>(data);
}

template <typename T>
const std::weak_ptr<T>& weakFrom(gpointer data) {
  return *static_cast<std::weak_ptr<T>*>(data);
}

// Connects handler with a weak reference to self as its user data.
template <typename T>
gulong connectWeak(gpointer instance, const char* signal, GCallback handler, const std::shared_ptr<T>& self) {
  return g_signal_connect_data(instance, signal, handler, newWeakData(self), deleteWeakData<T>,
                               static_cast<GConnectFlags>(0));
}

// Runs fn(object) on the main loop if the object is still alive then; a
// higher GLib priority (a lower number) runs it before waiting work of the
// default priority.
template <typename T, typename F>
void hopToMain(std::weak_ptr<T> weak, F fn, int priority = G_PRIORITY_DEFAULT) {
  try {
    postFromAnyThread(
        [weak = std::move(weak), fn = std::move(fn)]() mutable {
          if (auto self = weak.lock()) fn(*self);
        },
        priority);
  } catch (...) {
    // Nothing may unwind into GStreamer; a lost event is the lesser harm.
  }
}

}  // namespace vx::webrtc::gst
