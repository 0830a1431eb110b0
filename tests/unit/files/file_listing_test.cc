// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/services/files/file_listing.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "tests/support/files_test_peers.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace vx {
namespace {

// Checks directory listings against real files, directories and links made in a temporary
// directory. The fixture runs each listing task to its end on a virtual scheduler; the helpers
// then reduce the entries to their names, to compare order, or pick out one entry to compare its
// fields. An empty path asks for the roots, which depend on HOME.
std::vector<std::string> names(const std::vector<RemoteFileEntry>& entries) {
  std::vector<std::string> out;
  for (const auto& e : entries) out.push_back(e.name);
  return out;
}

// Returns a reference into the given vector, so callers keep the listing in a local variable while
// they use the entry. A missing name throws, which ends the test.
const RemoteFileEntry& entryNamed(const std::vector<RemoteFileEntry>& entries, const std::string& name) {
  auto it = std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return e.name == name; });
  if (it == entries.end()) throw std::runtime_error("no entry " + name);
  return *it;
}

class FileListingTest : public ::testing::Test {
 protected:
  std::vector<RemoteFileEntry> list(const std::string& path) {
    return test::awaitPumped(*sched_, FileListing::listLocal(path));
  }
  ScopedVirtualScheduler sched_;
  test::TempDir dir_;
};

TEST_F(FileListingTest, RootsAreHomeThenSlashAndOnlySlashWithoutHome) {
  test::ScopedEnv env;
  env.set("HOME", "/home/ann");
  EXPECT_EQ(FileListing::roots(), (std::vector<std::string>{"/home/ann", "/"}));
  const auto roots = list("");
  ASSERT_EQ(roots.size(), 2u);
  EXPECT_EQ(roots[0], (RemoteFileEntry{"/home/ann", true, 0, std::nullopt}));
  EXPECT_EQ(roots[1], (RemoteFileEntry{"/", true, 0, std::nullopt}));

  env.unset("HOME");
  EXPECT_EQ(names(list("")), (std::vector<std::string>{"/"}));
  // An empty HOME counts the same as an unset one.
  env.set("HOME", "");
  EXPECT_EQ(names(list("")), (std::vector<std::string>{"/"}));
}

TEST_F(FileListingTest, DirectoriesComeFirstThenFilesEachByNameIgnoringCase) {
  for (const char* f : {"b.txt", "A.txt", "Zeta", "alpha"}) dir_.write(f, "x");
  for (const char* d : {"c_dir", "B_dir", "a_dir"}) ::mkdir(dir_.file(d).c_str(), 0755);
  // Plain byte order would put "B_dir" before "a_dir" and "Zeta" before "alpha".
  EXPECT_EQ(names(list(dir_.path())),
            (std::vector<std::string>{"a_dir", "B_dir", "c_dir", "A.txt", "alpha", "b.txt", "Zeta"}));
}

TEST_F(FileListingTest, EntriesCarrySizeAndModificationTime) {
  dir_.write("five.bin", "12345");
  // The first element is the access time and the second the modification time. Only the second has
  // the quarter second, 250000000 ns or 250000 µs, so a mix-up of the two would show in the
  // expected micros.
  struct timespec times[2] = {{1700000000, 0}, {1700000000, 250000000}};
  ASSERT_EQ(::utimensat(AT_FDCWD, dir_.file("five.bin").c_str(), times, 0), 0);
  const auto entries = list(dir_.path());
  const auto& e = entryNamed(entries, "five.bin");
  EXPECT_FALSE(e.dir);
  EXPECT_EQ(e.size, 5);
  ASSERT_TRUE(e.mtime);
  EXPECT_EQ(e.mtime->micros(), 1700000000250000LL);
  EXPECT_FALSE(e.mtime->isUtc());
}

TEST_F(FileListingTest, SymbolicLinksAreListedAsThemselvesNotAsTheirTargets) {
  ::mkdir(dir_.file("real_dir").c_str(), 0755);
  dir_.write("real_dir/inside.txt", "hidden");
  dir_.write("big.bin", std::string(10000, 'x'));
  ASSERT_EQ(::symlink(dir_.file("real_dir").c_str(), dir_.file("link_to_dir").c_str()), 0);
  // A relative target, so the text stored in the link is the 7 characters "big.bin".
  ASSERT_EQ(::symlink("big.bin", dir_.file("link_to_file").c_str()), 0);
  ASSERT_EQ(::symlink("/nonexistent/target", dir_.file("dangling").c_str()), 0);

  const auto entries = list(dir_.path());
  // The link to a directory sorts among the files, and the dangling link is still listed, since no
  // target is followed.
  EXPECT_EQ(names(entries),
            (std::vector<std::string>{"real_dir", "big.bin", "dangling", "link_to_dir", "link_to_file"}));
  EXPECT_FALSE(entryNamed(entries, "link_to_dir").dir);
  // The link's own size (the length of its target text), not the file's.
  EXPECT_EQ(entryNamed(entries, "link_to_file").size, 7);
  EXPECT_EQ(entryNamed(entries, "dangling").size, static_cast<std::int64_t>(std::string("/nonexistent/target").size()));
}

TEST_F(FileListingTest, AnythingButADirectoryListsNothing) {
  dir_.write("file.txt", "x");
  // The task ends with an empty list and no error, so a caller cannot tell this from an empty
  // directory.
  EXPECT_TRUE(list(dir_.file("file.txt")).empty());
  EXPECT_TRUE(list(dir_.file("missing")).empty());
}

}  // namespace
}  // namespace vx
