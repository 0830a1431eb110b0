// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/type_name.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace vx {

std::string typeNameOf(const std::exception& e) {
  const char* mangled = typeid(e).name();
  int status = 0;
  // __cxa_demangle allocates with malloc, so free() releases it; on failure the mangled name is
  // used.
  std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
  std::string name = status == 0 && demangled ? demangled.get() : mangled;
  auto cut = name.rfind("::");
  return cut == std::string::npos ? name : name.substr(cut + 2);
}

}  // namespace vx
