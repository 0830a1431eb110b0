// SPDX-License-Identifier: GPL-3.0-or-later
// AppLoader: opens libapp.so and finds its entry point. The library is never
// unloaded (it registers GTypes, which cannot be undone). Main thread only.
#pragma once

#include <memory>
#include <string>

#include "runtime/app_entry.h"

namespace vx::rt {

class AppLoader {
 public:
  // Opens the library at path and looks up the entry point; false, with
  // error() telling why, when either fails.
  bool load(const std::string& path);
  bool loaded() const { return entry_ != nullptr; }
  const std::string& error() const { return error_; }

  // Calls the entry point: its status, or -1 when it threw or nothing is
  // loaded (error() then says why).
  int run(const AppContext& context);

 private:
  struct Closer {
    void operator()(void* handle) const;
  };
  std::unique_ptr<void, Closer> handle_;
  AppEntryPoint entry_ = nullptr;
  std::string error_;
};

}  // namespace vx::rt
