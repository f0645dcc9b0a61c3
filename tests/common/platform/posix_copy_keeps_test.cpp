// A copy keeps what cp -a keeps: holes of a sparse file, POSIX ACLs as they are (the
// owning group's bits not widened to the mask), compared with cp -a's own copy.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "common/platform/file_system.h"
#include "platform_test_util.h"
#include "support/temp_tree.h"

namespace zw::platform {
namespace {

using test::Lstat;
using test::TempTree;

// Standard output of a command run without a shell's help for its arguments (all
// arguments here are the test's own temporary paths); "<failed>" when it fails.
std::string Output(const std::string& command) {
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return "<failed>";
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  return ::pclose(pipe) == 0 ? out : "<failed>";
}

bool Have(const char* tool) {
  return Output(std::string("command -v ") + tool + " >/dev/null && echo y") == "y\n";
}

TEST(PosixCopyKeeps, SparseFilesStaySparseWithTheirContent) {
  TempTree tree;
  const std::string source = tree.Path("image");
  {
    const int fd = ::open(source.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, "begin", 5, 0), 5);
    ASSERT_EQ(::pwrite(fd, "middle", 6, 40 << 20), 6);
    ASSERT_EQ(::ftruncate(fd, 96 << 20), 0);  // a hole at the end too
    ::close(fd);
  }
  if (Lstat(source).st_blocks * 512 >= Lstat(source).st_size)
    GTEST_SKIP() << "this file system keeps no holes";
  ASSERT_FALSE(RealFileSystem().CopyFile(source, tree.Path("copy")));
  const struct stat copy = Lstat(tree.Path("copy"));
  EXPECT_EQ(copy.st_size, 96 << 20);
  ASSERT_EQ(Output("cp -a " + source + " " + tree.Path("cp-copy") + " && echo y"), "y\n");
  const struct stat byCp = Lstat(tree.Path("cp-copy"));
  // Allocated blocks within a few KiB of cp -a's.
  EXPECT_LE(copy.st_blocks * 512, byCp.st_blocks * 512 + 16 * 1024);
  EXPECT_EQ(Output("cmp " + source + " " + tree.Path("copy") + " && echo same"), "same\n");
}

TEST(PosixCopyKeeps, AclsAsGetfaclShowsThemForCp) {
  if (!Have("setfacl") || !Have("getfacl")) GTEST_SKIP() << "setfacl/getfacl missing (package acl)";
  TempTree tree;
  const std::string source = tree.Write("folder/file", "x");
  const std::string folder = tree.Path("folder");
  // The owning group reads only; the mask (shown as the group bits) allows writing.
  if (Output("setfacl -m u:12345:rw-,g::r--,m::rw- " + source + " && setfacl -d -m u:12345:rwx " +
             folder + " && echo y") != "y\n")
    GTEST_SKIP() << "no ACLs on this file system";
  ASSERT_FALSE(RealFileSystem().CopyFile(source, tree.Path("copy")));
  ASSERT_EQ(Output("cp -a " + source + " " + tree.Path("cp-copy") + " && echo y"), "y\n");
  const auto acl = [](const std::string& path) { return Output("getfacl -cp " + path); };
  EXPECT_EQ(acl(tree.Path("copy")), acl(tree.Path("cp-copy")));
  EXPECT_NE(acl(tree.Path("copy")).find("group::r--"), std::string::npos) << acl(tree.Path("copy"));
  EXPECT_EQ(Lstat(tree.Path("copy")).st_mode & 0777, Lstat(source).st_mode & 0777);
}

}  // namespace
}  // namespace zw::platform
