// Renaming an entry in its folder: never in place of another entry, and a change of
// case on a case-insensitive file system shows in the folder's listing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/platform/file_system.h"
#include "support/exfat_mount.h"
#include "support/plain_files.h"
#include "support/temp_tree.h"

namespace zw::platform {
namespace {

using test::TempTree;

constexpr std::time_t kTime = 1'700'000'000;

TEST(RenameEntry, TakesAFreeNameAndNeverReplacesAnotherEntry) {
  const struct {
    const char* what;
    const char* newName;
    std::errc error;  // std::errc{} for success
    std::vector<std::string> after;
  } cases[] = {
      {"another name", "c.txt", std::errc{}, {"B.TXT", "c.txt", "other.txt"}},
      {"a change of case", "a.txt", std::errc{}, {"B.TXT", "a.txt", "other.txt"}},
      {"the same name", "A.TXT", std::errc{}, {"A.TXT", "B.TXT", "other.txt"}},
      {"another file's name", "other.txt", std::errc::file_exists, {"A.TXT", "B.TXT", "other.txt"}},
      // A case-sensitive file system: another spelling is another name.
      {"another file's name in another case",
       "b.txt",
       std::errc{},
       {"B.TXT", "b.txt", "other.txt"}},
      {"a path", "sub/a.txt", std::errc::invalid_argument, {"A.TXT", "B.TXT", "other.txt"}},
      {"a parent", "..", std::errc::invalid_argument, {"A.TXT", "B.TXT", "other.txt"}},
      {"nothing", "", std::errc::invalid_argument, {"A.TXT", "B.TXT", "other.txt"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempTree t;
    t.Write("A.TXT", "a");
    t.Write("B.TXT", "b");
    t.Write("other.txt", "o");
    const std::error_code ec = RealFileSystem().RenameEntry(t.Path("A.TXT"), c.newName);
    if (c.error == std::errc{}) {
      EXPECT_FALSE(ec) << ec.message();
    } else {
      EXPECT_EQ(ec, c.error) << ec.message();
    }
    EXPECT_EQ(test::ListedNames(t.Root()), c.after);
    EXPECT_EQ(t.Read("other.txt"), "o");
  }
}

// On a stick the new spelling resolves to the entry itself before the rename; the
// listing shows the new spelling after it, with the same content. Another file's
// name, in whatever case, is refused.
TEST(RenameEntry, ChangesTheCaseOfANameOnAnExfatStick) {
  test::ExfatMount stick;
  if (!stick.Ready()) GTEST_SKIP() << stick.Why();
  const std::string root = stick.Root();
  ASSERT_TRUE(test::WriteFileAt(root + "A.TXT", "a", kTime));
  ASSERT_TRUE(test::WriteFileAt(root + "other.txt", "o", kTime));
  FileSystem& fs = RealFileSystem();
  EXPECT_FALSE(fs.RenameEntry(root + "A.TXT", "a.txt"));
  EXPECT_EQ(test::ListedNames(root), (std::vector<std::string>{"a.txt", "other.txt"}));
  EXPECT_EQ(test::ReadFileAt(root + "a.txt"), "a");
  EXPECT_EQ(fs.RenameEntry(root + "a.txt", "OTHER.TXT"), std::errc::file_exists);
  EXPECT_EQ(fs.RenameEntry(root + "a.txt", "other.txt"), std::errc::file_exists);
  EXPECT_EQ(test::ListedNames(root), (std::vector<std::string>{"a.txt", "other.txt"}));
  EXPECT_EQ(test::ReadFileAt(root + "other.txt"), "o");
}

}  // namespace
}  // namespace zw::platform
