// SPDX-License-Identifier: GPL-3.0-or-later
// The address book's and the settings screen's rules that draw nothing:
// search, listing order, tags, the edited contact, the allow and block
// list editing, the profile's initials and the permanent password's
// minimum length.
#include <gtest/gtest.h>

#include "app/ui/contacts/contact_edit_dialog.h"
#include "app/ui/contacts/contact_listing.h"
#include "app/ui/settings/id_list_field.h"
#include "app/ui/settings/permanent_password_dialog.h"
#include "app/ui/settings/profile_card.h"

namespace vx {
namespace {

// Builds a contact with just the fields the tests vary; the rest keep their defaults. The id is
// derived from vxId, so two contacts made with the same vxId also share an id.
Contact contact(const std::string& name, const std::string& vxId, bool online = false,
                std::vector<std::string> tags = {}) {
  Contact c;
  c.id = "id-" + vxId;
  c.vxId = vxId;
  c.name = name;
  c.online = online;
  c.tags = std::move(tags);
  return c;
}

// The table fixes what counts as a match: an empty search matches, case is ignored, and a piece
// from inside a name is enough, even across its space, as "nt De" in "Front Desk". Separators in a
// number are ignored, so "456 782" and "123-456" are both found in 123456782.
TEST(ContactSearch, FindsByNameTagOrTheDigitsOfTheId) {
  const Contact c = contact("Front Desk", "123456782", false, {"Paris", "Reception"});
  struct Case {
    const char* search;
    bool found;
  };
  const Case cases[] = {
      {"", true},        {"desk", true},  {"FRONT", true}, {"recep", true},   {"456", true},     {"456 782", true},
      {"123-456", true}, {"lyon", false}, {"999", false},  {"desk 9", false}, {"Élysée", false}, {"nt De", true},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.search);
    EXPECT_EQ(ContactListing::matches(c, k.search), k.found);
  }
  // Case folding reaches letters beyond ASCII.
  EXPECT_TRUE(ContactListing::matches(contact("Élodie", "111111118"), "élo"));
  EXPECT_TRUE(ContactListing::matches(contact("ÉLODIE", "111111118"), "élodie"));
}

// Being online outranks the name, so Zed comes before alice. Within each group case must not
// count: a plain byte comparison would put "Carl" ahead of "alice", since capitals sort before
// small letters in ASCII.
TEST(ContactSearch, ListsOnlineFirstThenByNameWithoutRegardToCase) {
  std::vector<Contact> all = {contact("bob", "111111118"), contact("Zed", "222222226", true),
                              contact("alice", "333333334"), contact("Anna", "444444442", true),
                              contact("Carl", "555555550")};
  std::vector<std::string> names;
  for (const auto& c : ContactListing::list(all, "")) names.push_back(c.name);
  EXPECT_EQ(names, (std::vector<std::string>{"Anna", "Zed", "alice", "bob", "Carl"}));
  names.clear();
  // The filter keeps the same order: Anna, who is online, leads, then alice and Carl; Zed and bob
  // have no "a" in them.
  for (const auto& c : ContactListing::list(all, "a")) names.push_back(c.name);
  EXPECT_EQ(names, (std::vector<std::string>{"Anna", "alice", "Carl"}));
  EXPECT_TRUE(ContactListing::list(all, "nobody").empty());
}

TEST(ContactEdit, TagsAreTrimmedAndEmptyOnesDropped) {
  // Only commas separate tags. Spaces around a tag go, but the one inside "front desk" stays, and
  // the blank pieces between and after commas yield no empty tag.
  EXPECT_EQ(ContactListing::splitTags("  paris , , lab,,  front desk  ,"),
            (std::vector<std::string>{"paris", "lab", "front desk"}));
  EXPECT_TRUE(ContactListing::splitTags("").empty());
  EXPECT_TRUE(ContactListing::splitTags(" , ,").empty());
}

TEST(ContactEdit, AnEntryNeedsANameAndAValidIdAndKeepsWhatTheFieldsDoNotShow) {
  // The base carries values the entry has no field for: id, online state, last connection and
  // platform. They must come through an edit unchanged, or saving the form would wipe them.
  Contact base = contact("Old", "123456782", true, {"x"});
  base.lastConnected = DateTime::fromMicros(1'700'000'000'000'000);
  base.platform = "linux";
  ContactEditPanel::Entry entry{"  New name ", "123 456 782", " a, b ,", true};
  auto c = contactFromEntry(entry, base);
  ASSERT_TRUE(c);
  EXPECT_EQ(c->id, base.id);
  EXPECT_EQ(c->vxId, "123456782");
  EXPECT_EQ(c->name, "New name");
  EXPECT_EQ(c->tags, (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(c->trusted);
  EXPECT_TRUE(c->online);
  EXPECT_EQ(c->lastConnected, base.lastConnected);
  EXPECT_EQ(c->platform, "linux");

  // Without a base there is nothing to carry over, so the id is empty and the contact starts
  // offline with no last connection.
  auto fresh = contactFromEntry(entry, std::nullopt);
  ASSERT_TRUE(fresh);
  EXPECT_EQ(fresh->id, "");
  EXPECT_FALSE(fresh->online);
  EXPECT_FALSE(fresh->lastConnected);

  // Each refused entry has a single fault and a valid base, so the refusal can come only from the
  // field named in the message. 123456783 differs from the accepted 123456782 in its last digit
  // alone.
  EXPECT_FALSE(contactFromEntry({"   ", "123456782", "", false}, base)) << "blank name";
  EXPECT_FALSE(contactFromEntry({"Ann", "123456783", "", false}, base)) << "wrong check digit";
  EXPECT_FALSE(contactFromEntry({"Ann", "12345678", "", false}, base)) << "eight digits";
}

TEST(IdListEditing, KeepsNineDigitPiecesOnceInTheirFirstOrder) {
  struct Case {
    const char* text;
    std::vector<std::string> ids;
  };
  // Spaces and hyphens inside an ID do not split it, while line breaks, commas and semicolons do.
  // In the first row "123 456 782" and "123456782" are thus the same ID and appear once, and
  // "12345" is dropped. A run of ten digits is dropped whole, not cut to nine. In the last row the
  // words around the number are ignored.
  const Case cases[] = {
      {"123 456 782\n123456782;12345", {"123456782"}},
      {"111 111 118, 222-222-226;333333334\n\n", {"111111118", "222222226", "333333334"}},
      {"1234567890\n12345678", {}},
      {"", {}},
      {"id: 222 222 226 (desk)\r\n111111118", {"222222226", "111111118"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(IdListField::parse(c.text), c.ids);
  }
  // Formatting puts one ID on each line in groups of three digits, a shape that parse accepts, as
  // the first row above shows.
  EXPECT_EQ(IdListField::format({"123456782", "111111118"}), "123 456 782\n111 111 118");
}

// The first two words count, not the first and last: " a  b  c " gives "AB". A hyphen does not
// start a new word, so "front-desk, annex" gives "FA". Text without a word falls back to "?".
// Upper-casing has to work on whole characters, since the first letter of "élise" takes two bytes
// in UTF-8.
TEST(ProfileInitials, OneOrTwoUpperCasedFirstLetters) {
  struct Case {
    const char* text;
    const char* initials;
  };
  const Case cases[] = {{"", "?"},
                        {"   ", "?"},
                        {"ann", "A"},
                        {"north office", "NO"},
                        {" a  b  c ", "AB"},
                        {"élise martin", "ÉM"},
                        {"front-desk, annex", "FA"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ProfileCard::initialsOf(c.text), c.initials);
  }
}

// The limit lies between seven characters and eight. Six "é" fill twelve bytes in UTF-8, so a
// check on the byte length would wrongly accept them.
TEST(PermanentPassword, NeedsEightCharactersNotBytes) {
  EXPECT_FALSE(acceptablePermanentPassword(""));
  EXPECT_FALSE(acceptablePermanentPassword("seven77"));
  EXPECT_TRUE(acceptablePermanentPassword("eight888"));
  EXPECT_FALSE(acceptablePermanentPassword("éééééé")) << "six characters in twelve bytes";
  EXPECT_TRUE(acceptablePermanentPassword("éééééééé"));
}

}  // namespace
}  // namespace vx
