// Folder attributes carried over a tree by one walk from folder to folder: every
// folder of a chain beyond the path limit takes its source's mode and times, a pair
// that cannot be reached is reported by its index without stopping the others, and a
// link on the way is not followed.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/platform/posix_file_system.h"
#include "common/platform/posix_internal.h"
#include "platform_test_util.h"
#include "support/deep_chain.h"
#include "support/temp_tree.h"
#include "support/tree_snapshot.h"

namespace zw::platform {
namespace {

using posix::Fd;

const std::string kName(100, 'o');  // 40 levels of it lie beyond the path limit
constexpr int kDepth = 40;

// The folder level of the chain below root (0: root itself), opened level by level.
int OpenLevel(const std::string& root, int level) {
  Fd fd(::open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  for (int i = 0; i < level && fd.Valid(); ++i)
    fd.Reset(::openat(fd.Get(), kName.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  return fd.Release();
}

struct stat StatLevel(const std::string& root, int level) {
  struct stat st {};
  const Fd fd(OpenLevel(root, level));
  EXPECT_TRUE(fd.Valid()) << level;
  EXPECT_EQ(::fstat(fd.Get(), &st), 0);
  return st;
}

std::string ChainPath(int level) {
  std::string path;
  for (int i = 0; i < level; ++i) path += kName + "/";
  return path;
}

TEST(FolderAttributeWalk, ADeepTreeTakesItsSourcesAttributesFolderByFolder) {
  test::TempTree t;
  t.MakeFolder("src");
  t.MakeFolder("dst");
  test::MakeChain(t.Path("src"), kName, kDepth, {});
  test::MakeChain(t.Path("dst"), kName, kDepth, {});
  t.MakeFolder("src/side/inner");
  t.MakeFolder("dst/side/inner");
  t.MakeFolder("src/link");
  t.MakeFolder("outside");
  ASSERT_EQ(::chmod(t.Path("outside").c_str(), 0755), 0);
  ASSERT_EQ(::symlink(t.Path("outside").c_str(), t.Path("dst/link").c_str()), 0);
  for (int level = 1; level <= kDepth; ++level) {
    const Fd fd(OpenLevel(t.Path("src"), level));
    const Fd readable(::openat(fd.Get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const timespec times[2] = {{1'000'000'000 + level, 0}, {1'100'000'000 + level, 500}};
    ASSERT_EQ(::futimens(readable.Get(), times), 0);
    ASSERT_EQ(::fchmod(readable.Get(), level % 2 ? 0750 : 0705), 0);
  }
  ASSERT_EQ(::chmod(t.Path("src/side/inner").c_str(), 0700), 0);
  ASSERT_EQ(::chmod(t.Path("src/link").c_str(), 0700), 0);

  // Depth first, each folder after what it holds, a missing folder and a link among them.
  std::vector<std::string> names;
  for (int level = kDepth; level >= 1; --level) names.push_back(ChainPath(level));
  names.insert(names.begin() + 10, ChainPath(30) + "gone/");
  names.emplace_back("link/");
  names.emplace_back("side/inner/");
  std::vector<FileSystem::FolderAttributePair> folders;
  for (const std::string& name : names) folders.push_back({name, name});
  std::vector<std::size_t> failed;
  PosixFileSystem fs;
  fs.CopyFolderAttributesOf(t.Path("src") + "/", t.Path("dst") + "/", folders,
                            [&](std::size_t i, std::error_code ec) {
                              EXPECT_TRUE(ec);
                              failed.push_back(i);
                            });

  EXPECT_EQ(failed, (std::vector<std::size_t>{10, names.size() - 2}));
  for (int level = 1; level <= kDepth; ++level) {
    SCOPED_TRACE(level);
    const struct stat source = StatLevel(t.Path("src"), level);
    const struct stat copy = StatLevel(t.Path("dst"), level);
    EXPECT_EQ(copy.st_mode & 07777, source.st_mode & 07777);
    EXPECT_EQ(copy.st_mtim.tv_sec, source.st_mtim.tv_sec);
    EXPECT_EQ(copy.st_mtim.tv_nsec, 500);
  }
  EXPECT_EQ(test::Lstat(t.Path("dst/side/inner")).st_mode & 07777, 0700u);
  EXPECT_EQ(test::Lstat(t.Path("outside")).st_mode & 07777, 0755u);
  test::RemoveTreeDeep(t.Path("src"));
  test::RemoveTreeDeep(t.Path("dst"));
}

}  // namespace
}  // namespace zw::platform
