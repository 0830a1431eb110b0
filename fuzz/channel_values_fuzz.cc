// SPDX-License-Identifier: GPL-3.0-or-later
// Values on the input channel as the desktop shell reads them: what a
// visitor's pointer, wheel and keys become on the host side before XTest
// sees them. The input is turned into a channel value (a tag byte per
// value, lists and maps nested a few levels deep), then every argument
// reader is asked for every key the channel's methods use.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz/fuzz_support.h"
#include "runtime/channel_value.h"
#include "shell/input_args.h"

namespace {

vx::rt::Value valueFrom(vx::fuzz::FuzzInput& in, int depth) {
  switch (in.byte() % (depth > 4 ? 6 : 8)) {
    case 0:
      return vx::rt::Value();
    case 1:
      return vx::rt::Value((in.byte() & 1) != 0);
    case 2: {
      std::int64_t v = 0;
      for (int i = 0; i < 8; ++i) v = (v << 8) | in.byte();
      return vx::rt::Value(v);
    }
    case 3: {
      std::uint64_t bits = 0;
      for (int i = 0; i < 8; ++i) bits = (bits << 8) | in.byte();
      double d;
      std::memcpy(&d, &bits, sizeof d);
      return vx::rt::Value(d);
    }
    case 4:
      return vx::rt::Value(in.text(256));
    case 5: {
      const std::string b = in.text(256);
      return vx::rt::Value(vx::rt::Bytes(b.begin(), b.end()));
    }
    case 6: {
      vx::rt::List list;
      for (int n = in.byte() % 8; n > 0; --n) list.push_back(valueFrom(in, depth + 1));
      return vx::rt::Value(std::move(list));
    }
    default: {
      vx::rt::Map map;
      for (int n = in.byte() % 8; n > 0; --n) {
        std::string key = in.text(16);
        map[std::move(key)] = valueFrom(in, depth + 1);
      }
      return vx::rt::Value(std::move(map));
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vx::fuzz::FuzzInput input(data, size);
  const vx::rt::Value args = valueFrom(input, 0);
  const vx::shell::InputArgs read(args);
  for (const char* key :
       {"x", "y", "dx", "dy", "code", "text", "mods", "button", "down", "on", "index", "name", "since", "serial"}) {
    (void)read.number(key);
    (void)read.integer(key);
    (void)read.integer32(key);
    (void)read.string(key);
    (void)read.flag(key);
    (void)read.strings(key);
  }
  return 0;
}
