// SPDX-License-Identifier: GPL-3.0-or-later
#include "runtime/app_loader.h"

#include <dlfcn.h>

#include <exception>

namespace vx::rt {

// Opens the app library, finds its entry symbol and calls it: load has to succeed before run can
// do anything. A failure in either step leaves its reason in error_, and entry_ is set only once
// both the library and the symbol were found.
void AppLoader::Closer::operator()(void* handle) const {
  if (handle) dlclose(handle);  // RTLD_NODELETE keeps the code mapped
}

bool AppLoader::load(const std::string& path) {
  // Cleared first, so that a failed second load does not leave the earlier entry point callable.
  entry_ = nullptr;
  handle_.reset(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE));
  if (!handle_) {
    const char* why = dlerror();
    error_ = why ? why : ("cannot open " + path);
    return false;
  }
  // Discards any older error, so that the text read after a failed dlsym belongs to that call.
  dlerror();
  void* symbol = dlsym(handle_.get(), kAppEntrySymbol);
  if (!symbol) {
    const char* why = dlerror();
    error_ = why ? why : (std::string("no symbol ") + kAppEntrySymbol);
    handle_.reset();
    return false;
  }
  entry_ = reinterpret_cast<AppEntryPoint>(symbol);
  error_.clear();
  return true;
}

int AppLoader::run(const AppContext& context) {
  if (!entry_) {
    // Keeps the reason of a failed load, if there is one.
    if (error_.empty()) error_ = "no app library loaded";
    return -1;
  }
  try {
    return entry_(&context);
  } catch (const std::exception& e) {
    error_ = e.what();
  } catch (...) {
    error_ = "unknown error";
  }
  return -1;
}

}  // namespace vx::rt
