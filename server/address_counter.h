// SPDX-License-Identifier: GPL-3.0-or-later
// AddressCounter: how many things (open sockets, say) each client address
// holds right now, with a bound per address key (addressKey: IPv6 counted
// per /64). The network core takes a place when a socket opens and gives it
// back when it closes; a socket that finds no place is refused. Main thread
// only.
#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>

namespace vx::server {

class AddressCounter {
 public:
  explicit AddressCounter(std::size_t limitPerKey) : limit_(limitPerKey) {}

  // Takes a place for key; false (nothing taken) when key holds the limit.
  bool tryAdd(const std::string& key);
  // Gives a place back; keys with none are forgotten.
  void remove(const std::string& key);
  std::size_t count(const std::string& key) const;
  std::size_t keys() const { return counts_.size(); }

 private:
  std::size_t limit_;
  std::unordered_map<std::string, std::size_t> counts_;
};

}  // namespace vx::server
