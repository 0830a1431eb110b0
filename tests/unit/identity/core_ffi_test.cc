// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/services/identity/core_ffi.h"

#include <gtest/gtest.h>

#include <string>

#include "app/models/session_passwords.h"
#include "base/random_source.h"
#include "protocol/vx_ids.h"

#ifndef VX_CORE_FIXTURE_DIR
#error "VX_CORE_FIXTURE_DIR must name the folder of the fixture libraries"
#endif

namespace vx {
namespace {

std::string fixture(const std::string& name) {
  return std::string(VX_CORE_FIXTURE_DIR) + "/libvx_core_fixture_" + name + ".so";
}

// Built-in passwords come from secure random draws here, so their text cannot be predicted and
// only length and alphabet are checked.
bool builtInPassword(const std::string& pw) {
  if (pw.size() != SessionPasswords::kLength) return false;
  for (char c : pw)
    if (SessionPasswords::kAlphabet.find(c) == std::string_view::npos) return false;
  return true;
}

TEST(CoreFfi, BindsOnlyTheFunctionsUpToTheFirstMissingOne) {
  struct Case {
    const char* library;
    bool loaded, validator, generator;
  };
  const Case cases[] = {
      {"all", true, true, true},
      {"validate_only", true, true, false},
      // Without the validator the generator after it stays unbound.
      {"version_generate", true, false, false},
      // Without the version the library is not used at all.
      {"no_version", false, false, false},
      {"empty", false, false, false},
      {"does_not_exist", false, false, false},
  };
  for (const auto& c : cases) {
    CoreFfi ffi(fixture(c.library));
    EXPECT_EQ(ffi.loaded(), c.loaded) << c.library;
    EXPECT_EQ(ffi.hasValidator(), c.validator) << c.library;
    EXPECT_EQ(ffi.hasPasswordGenerator(), c.generator) << c.library;
    // A missing function yields nullopt, not false, so a caller can tell "no answer" from
    // "invalid" and apply its own rule.
    if (!c.validator) EXPECT_EQ(ffi.validateVxId("123456787"), std::nullopt) << c.library;
    if (!c.generator) EXPECT_EQ(ffi.generateSessionPassword(), std::nullopt) << c.library;
  }
}

TEST(CoreFfi, ValidatorAnswerOfOneMeansValidAndAnythingElseInvalid) {
  CoreFfi ffi(fixture("all"));
  // The Luhn check digit for 12345678 is 2, so accepting 7 and refusing 2 shows that the library
  // answered, not the built-in rule.
  EXPECT_EQ(ffi.validateVxId("123456787"), true);
  EXPECT_EQ(ffi.validateVxId("123456782"), false);
  EXPECT_EQ(ffi.validateVxId("123456789"), false);
}

// Seven bytes hold six characters and the terminating NUL.
TEST(CoreFfi, GeneratorGetsASevenByteBufferAndItsAnswerIsChecked) {
  EXPECT_EQ(CoreFfi(fixture("all")).generateSessionPassword(), "Zz9Yy8");
  EXPECT_EQ(CoreFfi(fixture("gen_none")).generateSessionPassword(), std::nullopt);
  EXPECT_EQ(CoreFfi(fixture("gen_overlong")).generateSessionPassword(), std::nullopt);
  EXPECT_EQ(CoreFfi(fixture("gen_not_utf8")).generateSessionPassword(), std::nullopt);
}

TEST(CoreFfi, LibraryWithoutGeneratorValidatesNativelyAndPasswordsAreBuiltIn) {
  CoreFfi ffi(fixture("validate_only"));
  EXPECT_TRUE(VxIds::isValid("123 456 787", &ffi));
  EXPECT_FALSE(VxIds::isValid("123 456 782", &ffi));
  // The shape check still comes first.
  EXPECT_FALSE(VxIds::isValid("023456787", &ffi));
  EXPECT_TRUE(builtInPassword(SessionPasswords::generate(&ffi, RandomSource::secure())));
}

TEST(CoreFfi, PasswordsFallBackToTheBuiltInRuleWhenTheLibraryMakesNone) {
  for (const char* lib : {"gen_none", "gen_overlong", "gen_not_utf8", "no_version"}) {
    CoreFfi ffi(fixture(lib));
    EXPECT_TRUE(builtInPassword(SessionPasswords::generate(&ffi, RandomSource::secure()))) << lib;
  }
  CoreFfi all(fixture("all"));
  EXPECT_EQ(SessionPasswords::generate(&all, RandomSource::secure()), "Zz9Yy8");
}

TEST(CoreFfi, InstalledProcessBindingWithoutTheLibraryLeavesTheBuiltInRules) {
  // No libvexel_core.so is installed where the loader looks on test machines.
  CoreFfi::install();
  EXPECT_FALSE(CoreFfi::instance().loaded());
  // The binding is registered even though no library was loaded, so the built-in rules below apply
  // because it gives no answers, not because the pointer is null.
  EXPECT_EQ(NativeIdentity::current(), &CoreFfi::instance());
  EXPECT_TRUE(VxIds::isValid("123456782"));
  EXPECT_FALSE(VxIds::isValid("123456787"));
  EXPECT_TRUE(builtInPassword(SessionPasswords::generate()));
  // The installed pointer outlives this test, so it is cleared to keep it from reaching later
  // tests in the same process.
  NativeIdentity::install(nullptr);
  EXPECT_EQ(NativeIdentity::current(), nullptr);
}

}  // namespace
}  // namespace vx
