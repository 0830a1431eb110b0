// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/services/files/file_names.h"

#include <gtest/gtest.h>

namespace vx {
namespace {

// Checks the string helpers that take a path apart, judge a single name and join a name to a
// directory, for both slash and backslash paths.
TEST(FileNamesTest, LastSegmentSplitsAtSlashOrBackslash) {
  struct Case {
    const char* path;
    const char* name;
  } cases[] = {{"/home/ann/report.pdf", "report.pdf"},
               {"C:\\Users\\ann\\report.pdf", "report.pdf"},
               {"mixed/dir\\name.txt", "name.txt"},
               {"plain.txt", "plain.txt"},
               {"/home/ann/", ""},
               {"", ""}};
  // A path ending in a separator gives an empty name, which isPlainFileName refuses below.
  for (const auto& c : cases) EXPECT_EQ(FileNames::lastSegment(c.path), c.name) << c.path;
}

TEST(FileNamesTest, OnlyNamesOfAnEntryInsideADirectoryArePlain) {
  for (const char* ok : {"a", "report.pdf", "...", ".hidden", "a b"}) EXPECT_TRUE(FileNames::isPlainFileName(ok)) << ok;
  for (const char* bad : {"", ".", "..", "a/b", "a\\b", "/"}) EXPECT_FALSE(FileNames::isPlainFileName(bad)) << bad;
  // The length is passed because a plain C string would end at the NUL and leave the acceptable
  // name "a".
  EXPECT_FALSE(FileNames::isPlainFileName(std::string("a\0b", 3)));
}

TEST(FileNamesTest, RemoteJoinUsesTheDirectorysSeparatorOnce) {
  struct Case {
    const char* dir;
    const char* path;
  } cases[] = {{"/tmp/in", "/tmp/in/f.txt"},
               {"/tmp/in/", "/tmp/in/f.txt"},
               {"/", "/f.txt"},
               {"C:\\Users\\ann", "C:\\Users\\ann\\f.txt"},
               {"C:\\Users\\ann\\", "C:\\Users\\ann\\f.txt"},
               {"", "/f.txt"}};
  // The separator follows the style of the directory and is not doubled when already there; an
  // empty directory gives "/f.txt".
  for (const auto& c : cases) EXPECT_EQ(FileNames::joinRemote(c.dir, "f.txt"), c.path) << c.dir;
}

}  // namespace
}  // namespace vx
