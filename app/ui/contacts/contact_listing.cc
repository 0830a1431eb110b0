// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/contacts/contact_listing.h"

#include <algorithm>

#include "app/ui/util/text_utils.h"
#include "protocol/vx_ids.h"

namespace vx {

bool ContactListing::matches(const Contact& contact, std::string_view search) {
  const std::string q = lowered(search);
  if (q.empty()) return true;
  if (lowered(contact.name).find(q) != std::string::npos) return true;
  const std::string digits = VxIds::normalize(q);
  // An empty string is found in every ID, so without the first test a search that normalises to
  // nothing would match all contacts.
  if (!digits.empty() && contact.vxId.find(digits) != std::string::npos) return true;
  return std::any_of(contact.tags.begin(), contact.tags.end(),
                     [&](const std::string& tag) { return lowered(tag).find(q) != std::string::npos; });
}

std::vector<Contact> ContactListing::list(std::vector<Contact> contacts, std::string_view search) {
  std::erase_if(contacts, [&](const Contact& c) { return !matches(c, search); });
  std::stable_sort(contacts.begin(), contacts.end(), [](const Contact& a, const Contact& b) {
    if (a.online != b.online) return a.online;
    return lowered(a.name) < lowered(b.name);
  });
  return contacts;
}

std::vector<std::string> ContactListing::splitTags(std::string_view text) {
  std::vector<std::string> tags;
  std::size_t start = 0;
  // The <= lets a trailing comma yield one last empty piece, which is dropped like the others: "a,
  // ,b," gives "a" and "b".
  while (start <= text.size()) {
    const std::size_t comma = text.find(',', start);
    const std::size_t end = comma == std::string_view::npos ? text.size() : comma;
    std::string tag = trimmed(text.substr(start, end - start));
    if (!tag.empty()) tags.push_back(std::move(tag));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return tags;
}

}  // namespace vx
