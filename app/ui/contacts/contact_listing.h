// SPDX-License-Identifier: GPL-3.0-or-later
// The address book's rules that do not draw anything: which contacts a
// search finds, the listing order (online first, then by name without
// regard to case) and the tags typed in the edit dialog. Stateless; any
// thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "protocol/account/contact.h"

namespace vx {

class ContactListing {
 public:
  // True when the search is empty, or the lower-cased name or one of the
  // lower-cased tags contains the lower-cased search, or the search holds
  // a digit and the contact's ID contains the search's digits.
  static bool matches(const Contact& contact, std::string_view search);
  // The contacts the search finds, online before offline, each group by
  // lower-cased name (plain character order); equal names keep their order.
  static std::vector<Contact> list(std::vector<Contact> contacts, std::string_view search);
  // The text split at every comma, each piece trimmed, empty pieces dropped.
  static std::vector<std::string> splitTags(std::string_view text);
};

}  // namespace vx
