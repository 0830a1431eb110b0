// SPDX-License-Identifier: GPL-3.0-or-later
// StdinLines: each line of this program's standard input (without its line
// end) handed to a function on the main loop, until the input ends; the
// benchmarks' child roles take their orders this way. Main thread.
#pragma once

#include <glib.h>

#include <functional>
#include <string>
#include <utility>

namespace vx::bench {

class StdinLines {
 public:
  explicit StdinLines(std::function<void(const std::string&)> onLine)
      : onLine_(std::move(onLine)), in_(g_io_channel_unix_new(0)) {
    watch_ = g_io_add_watch(in_, GIOCondition(G_IO_IN | G_IO_HUP), &StdinLines::onReadable, this);
  }
  ~StdinLines() {
    if (watch_) g_source_remove(watch_);
    g_io_channel_unref(in_);
  }
  StdinLines(const StdinLines&) = delete;
  StdinLines& operator=(const StdinLines&) = delete;

 private:
  static gboolean onReadable(GIOChannel* ch, GIOCondition, gpointer data) {
    auto* self = static_cast<StdinLines*>(data);
    gchar* line = nullptr;
    gsize len = 0;
    if (g_io_channel_read_line(ch, &line, &len, nullptr, nullptr) != G_IO_STATUS_NORMAL) {
      self->watch_ = 0;
      return G_SOURCE_REMOVE;
    }
    std::string text(line, len);
    g_free(line);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    self->onLine_(text);
    return G_SOURCE_CONTINUE;
  }

  std::function<void(const std::string&)> onLine_;
  GIOChannel* in_;
  guint watch_ = 0;
};

}  // namespace vx::bench
