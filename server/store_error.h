// SPDX-License-Identifier: GPL-3.0-or-later
// StoreError: a storage operation failed (I/O error, corrupt file, lost
// database connection, a constraint other than the ones a store expects).
// Every store implementation throws it, whatever the database.
#pragma once

#include <stdexcept>

namespace vx::server {

class StoreError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace vx::server
