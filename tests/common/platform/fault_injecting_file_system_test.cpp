#include "support/fault_injecting_file_system.h"

#include <dirent.h>
#include <gtest/gtest.h>

#include <string>

#include "common/platform/posix_file_system.h"
#include "support/temp_tree.h"

namespace zw::test {
namespace {

const std::error_code kBusy = std::make_error_code(std::errc::device_or_resource_busy);

TEST(FaultInjectingFileSystem, FailsChosenCallsAndPassesTheOthersThrough) {
  TempTree tree;
  tree.Write("a.txt");
  tree.Write("b.txt");
  tree.Write("c.txt");
  FaultInjectingFileSystem fs;
  fs.Fail(FsOp::Delete, kBusy, PathIs(tree.Path("a.txt")));
  fs.Fail(FsOp::Copy, kBusy, PathContains("/copies/"));  // matches the target too
  fs.Fail(FsOp::WriteAttributes, kBusy, AnyPath(), 2);

  EXPECT_EQ(fs.DeleteFile(tree.Path("a.txt")), kBusy);
  EXPECT_FALSE(fs.DeleteFile(tree.Path("b.txt")));
  ASSERT_FALSE(fs.CreateFolders(tree.Path("copies")));
  EXPECT_EQ(fs.CopyFile(tree.Path("c.txt"), tree.Path("copies/c.txt")), kBusy);
  EXPECT_FALSE(fs.CopyFile(tree.Path("c.txt"), tree.Path("d.txt")));
  EXPECT_FALSE(fs.WriteAttributes(tree.Path("c.txt"), platform::kArchive));
  EXPECT_EQ(fs.WriteAttributes(tree.Path("c.txt"), platform::kArchive), kBusy);
  EXPECT_FALSE(fs.WriteAttributes(tree.Path("c.txt"), platform::kArchive));

  EXPECT_EQ(tree.List(), (std::vector<std::string>{"a.txt", "c.txt", "copies/", "d.txt"}));
  EXPECT_EQ(fs.Calls(FsOp::Delete), 2);
  EXPECT_EQ(fs.Calls(FsOp::Copy), 2);
  EXPECT_EQ(fs.Calls(FsOp::WriteAttributes), 3);
  EXPECT_EQ(fs.Calls(FsOp::Move), 0);
  EXPECT_EQ(fs.ChangingCalls(), 8);
  EXPECT_EQ(fs.InjectedFailures(), 3);

  fs.ResetCounts();
  fs.ClearFaults();
  EXPECT_FALSE(fs.DeleteFile(tree.Path("a.txt")));
  EXPECT_EQ(fs.ChangingCalls(), 1);
  EXPECT_EQ(fs.InjectedFailures(), 0);
}

TEST(FaultInjectingFileSystem, QueriesAndEnumerationsFailToo) {
  TempTree tree;
  tree.Write("dir/file");
  FaultInjectingFileSystem fs;
  fs.Fail(FsOp::Enumerate, std::make_error_code(std::errc::permission_denied), PathContains("dir"));
  fs.Fail(FsOp::FolderExists, kBusy);
  fs.Fail(FsOp::ReadAttributes, kBusy);
  int visited = 0;
  EXPECT_EQ(fs.ForEachEntry(tree.Path("dir"), platform::DosBits::Read,
                            [&](const platform::DirEntry&) { ++visited; }),
            std::errc::permission_denied);
  EXPECT_FALSE(fs.ForEachEntry(tree.Root(), platform::DosBits::Read,
                               [&](const platform::DirEntry&) { ++visited; }));
  EXPECT_EQ(fs.ForEachEntry(tree.Path("dir"), platform::DosBits::Skip,
                            [&](const platform::DirEntry&) { ++visited; }),
            std::errc::permission_denied);
  EXPECT_EQ(visited, 1);
  EXPECT_FALSE(fs.FolderExists(tree.Path("dir")));
  EXPECT_TRUE(fs.FileExists(tree.Path("dir/file")));
  std::uint32_t attributes = 0;
  EXPECT_EQ(fs.ReadAttributes(tree.Path("dir/file"), attributes), kBusy);
  EXPECT_EQ(fs.ChangingCalls(), 0);
  EXPECT_EQ(fs.Calls(FsOp::Enumerate), 3);
}

TEST(FaultInjectingFileSystem, AFullDiskMidwayLeavesTheOldTargetAndNoTemporaryFile) {
  TempTree tree;
  const std::string big(100000, 'n');
  tree.Write("src/big", big);
  tree.Write("src/small", "tiny");
  tree.Write("dst/big", "old");
  FaultInjectingFileSystem fs;
  fs.FailCopyAfter(1000);

  EXPECT_EQ(fs.CopyFile(tree.Path("src/big"), tree.Path("dst/big")), std::errc::no_space_on_device);
  EXPECT_EQ(fs.MoveFile(tree.Path("src/big"), tree.Path("dst/big")), std::errc::no_space_on_device);
  // Files below the budget get through; the move then copies and deletes its source.
  EXPECT_FALSE(fs.MoveFile(tree.Path("src/small"), tree.Path("dst/small")));
  EXPECT_EQ(tree.Read("dst/big"), "old");
  EXPECT_EQ(tree.Read("src/big"), big);
  EXPECT_EQ(tree.List(),
            (std::vector<std::string>{"dst/", "dst/big", "dst/small", "src/", "src/big"}));
  EXPECT_EQ(fs.InjectedFailures(), 2);
}

}  // namespace
}  // namespace zw::test
