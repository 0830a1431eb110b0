// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/services/storage/serial_file_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/services/storage/file_io.h"
#include "tests/support/loop.h"
#include "tests/support/temp_dir.h"

namespace vx {
namespace {

// Two directory levels are missing here, so the write has to create both a and a/b before the
// file. Both are checked for 0700, which catches an intermediate directory left with a wider
// default mode. The last check holds the rule that once the write has been awaited no temporary
// file remains beside the target.
TEST(SerialFileWriter, CreatesMissingDirectoriesPrivateAndTheFileWith0600) {
  test::TempDir tmp;
  SerialFileWriter writer(tmp.file("a/b/data.json"));
  test::await(writer.write("{\"k\":1}"));
  EXPECT_EQ(tmp.read("a/b/data.json"), "{\"k\":1}");
  EXPECT_EQ(tmp.mode("a/b/data.json"), 0600);
  EXPECT_EQ(tmp.mode("a/b"), 0700);
  EXPECT_EQ(tmp.mode("a"), 0700);
  EXPECT_FALSE(tmp.exists("a/b/data.json.tmp"));
}

// The stale temporary file is 0666 while the target must end up 0600. On POSIX a creation mode
// applies only when open makes a new file, so a writer that merely truncated the leftover and
// renamed it would carry 0666 over to data.json.
TEST(SerialFileWriter, LeftoverTemporaryFileDoesNotPassItsModeOn) {
  test::TempDir tmp;
  tmp.write("d/data.json", "old", 0600);
  tmp.write("d/data.json.tmp", "junk from an interrupted run", 0666);
  SerialFileWriter writer(tmp.file("d/data.json"));
  test::await(writer.write("new"));
  EXPECT_EQ(tmp.read("d/data.json"), "new");
  EXPECT_EQ(tmp.mode("d/data.json"), 0600);
}

TEST(SerialFileWriter, OverlappingWritesRunInStartOrderAndTheLastStartedWins) {
  test::TempDir tmp;
  SerialFileWriter writer(tmp.file("d/data"));
  std::vector<int> finished;
  // The lambda captures nothing and takes everything as parameters, because a coroutine's frame
  // keeps its parameters but not the closure's captures. The contents are held by value in the
  // frame, while writer and finished are references and must outlive the tasks.
  auto record = [](SerialFileWriter& writer, std::vector<int>& finished, std::string contents, int n) -> Task<void> {
    co_await writer.write(std::move(contents));
    finished.push_back(n);
  };
  auto writeAndRecord = [&](std::string contents, int n) { return record(writer, finished, std::move(contents), n); };
  // A big first write keeps the worker busy while the others queue up; were
  // they not ordered, they would share the temporary file and tear it.
  auto first = writeAndRecord(std::string(4 << 20, 'a'), 1);
  auto second = writeAndRecord("second", 2);
  auto third = writeAndRecord("third", 3);
  // An assertion rather than an expectation: if the three writes do not all finish, the order and
  // contents below would mean nothing.
  ASSERT_TRUE(test::runLoopUntil([&] { return finished.size() == 3; }));
  EXPECT_EQ(finished, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(tmp.read("d/data"), "third");
}

TEST(SerialFileWriter, FailedWriteLeavesThePreviousFileAndDoesNotBlockTheNext) {
  test::TempDir tmp;
  tmp.write("d/data", "previous", 0600);
  // A directory where the temporary file must go makes the write fail even
  // for root, who is not stopped by permissions.
  tmp.write("d/data.tmp/blocker", "x");
  SerialFileWriter writer(tmp.file("d/data"));
  EXPECT_THROW(test::await(writer.write("lost")), FileError);
  EXPECT_EQ(tmp.read("d/data"), "previous");

  // Clearing the obstacle and reusing the same writer shows that one failed write does not stop
  // later ones.
  std::filesystem::remove_all(tmp.file("d/data.tmp"));
  test::await(writer.write("next"));
  EXPECT_EQ(tmp.read("d/data"), "next");
}

// A missing file is an ordinary result, an empty optional, whereas a path that exists but cannot
// be read as a file throws FileError.
TEST(FileIo, ReadGivesNoneForAMissingFileAndFailsForADirectory) {
  test::TempDir tmp;
  tmp.write("dir/inner", "x");
  EXPECT_EQ(test::await(FileIo::read(tmp.file("missing"))), std::nullopt);
  EXPECT_THROW(test::await(FileIo::read(tmp.file("dir"))), FileError);
  EXPECT_EQ(test::await(FileIo::read(tmp.file("dir/inner"))), std::optional<std::string>("x"));
}

TEST(FileIo, RemoveDeletesAFileAndIgnoresAMissingOne) {
  test::TempDir tmp;
  tmp.write("f", "x");
  test::await(FileIo::remove(tmp.file("f")));
  EXPECT_FALSE(tmp.exists("f"));
  EXPECT_NO_THROW(test::await(FileIo::remove(tmp.file("f"))));
}

}  // namespace
}  // namespace vx
