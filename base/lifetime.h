// SPDX-License-Identifier: GPL-3.0-or-later
// A liveness token for callbacks that may outlive their object (C library
// callbacks, posted work). The owner holds a Lifetime; callbacks hold a
// WeakToken and check alive() before touching the owner.
#pragma once

#include <memory>

namespace vx {

class WeakToken {
 public:
  WeakToken() = default;
  explicit WeakToken(std::weak_ptr<const int> w) : w_(std::move(w)) {}
  bool alive() const { return !w_.expired(); }

 private:
  std::weak_ptr<const int> w_;
};

class Lifetime {
 public:
  Lifetime() : p_(std::make_shared<const int>(0)) {}
  Lifetime(const Lifetime&) = delete;
  Lifetime& operator=(const Lifetime&) = delete;
  WeakToken token() const { return WeakToken(p_); }
  // Ends liveness early (dispose): every token reports dead from now on.
  void end() { p_.reset(); }
  bool ended() const { return !p_; }

 private:
  std::shared_ptr<const int> p_;
};

}  // namespace vx
