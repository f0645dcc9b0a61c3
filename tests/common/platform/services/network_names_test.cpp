// The texts of a network drive: share URIs, domains, the letters' link names and links.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "common/platform/services/network_drive.h"
#include "support/temp_tree.h"

namespace zw::platform {
namespace {

TEST(NetworkNamesTest, ShareTextsBecomeSmbUris) {
  const struct {
    const char* remote;
    const char* uri;  // nullptr: refused
  } cases[] = {
      {"\\\\Server\\Verzeichnis", "smb://Server/Verzeichnis"},
      {"\\\\Server\\Verzeichnis\\", "smb://Server/Verzeichnis/"},
      {"\\\\nas.local:4445\\Fotos\\2024", "smb://nas.local:4445/Fotos/2024"},
      {"//nas/Fotos", "smb://nas/Fotos"},
      {"\\\\nas\\Meine Bilder\\Grüße", "smb://nas/Meine%20Bilder/Gr%C3%BC%C3%9Fe"},
      {"\\\\nas\\a#b?c", "smb://nas/a%23b%3Fc"},
      {"smb://nas:445/Fotos", "smb://nas:445/Fotos"},
      {"SMB://nas/Fotos", "smb://nas/Fotos"},
      {"\\\\Server", nullptr},
      {"\\\\Server\\", nullptr},
      {"\\\\\\Verzeichnis", nullptr},
      {"\\\\anna@evil\\share", nullptr},  // no user smuggled into the URI
      {"\\\\nas:abc\\share", nullptr},
      {"\\\\nas\\share\\..\\other", nullptr},
      {"\\\\nas\\share\\\\x", nullptr},
      {"\\\\nas\\sh\nare", nullptr},
      {"smb://nas", nullptr},
      {"smb://nas/", nullptr},
      {"smb://a@b/share", nullptr},
      {"C:\\Daten", nullptr},
      {"/mnt/share", nullptr},
      {"", nullptr},
  };
  for (const auto& c : cases) {
    const auto uri = ShareUri(c.remote);
    if (c.uri) {
      EXPECT_EQ(uri.value_or("(refused)"), c.uri) << c.remote;
    } else {
      EXPECT_FALSE(uri) << c.remote << " -> " << *uri;
    }
  }
}

TEST(NetworkNamesTest, UserNamesMayNameADomain) {
  const struct {
    const char* text;
    const char* domain;
    const char* user;
  } cases[] = {{"anna", "", "anna"},
               {"FIRMA\\anna", "FIRMA", "anna"},
               {"FIRMA;anna", "FIRMA", "anna"},
               {"", "", ""}};
  for (const auto& c : cases) {
    const SplitUser split = SplitDomain(c.text);
    EXPECT_EQ(split.domain, c.domain) << c.text;
    EXPECT_EQ(split.user, c.user) << c.text;
  }
}

TEST(NetworkNamesTest, LettersNameOneLinkInTheDriveFolder) {
  const struct {
    const char* letter;
    const char* name;
  } cases[] = {{"Z", "Z"},    {"z:", "Z"},     {"Z:", "Z"},      {"nas", "NAS"}, {":", nullptr},
               {"", nullptr}, {"..", nullptr}, {"a/b", nullptr}, {"/", nullptr}, {"\x01", nullptr}};
  for (const auto& c : cases) {
    const auto name = DriveLinkName(c.letter);
    if (c.name) {
      EXPECT_EQ(name.value_or("(refused)"), c.name) << c.letter;
    } else {
      EXPECT_FALSE(name) << c.letter;
    }
  }
}

class DriveLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* old = std::getenv("XDG_RUNTIME_DIR");
    saved_ = old ? old : "";
    hadRuntime_ = old != nullptr;
    ::setenv("XDG_RUNTIME_DIR", tree.Root().c_str(), 1);
  }
  void TearDown() override {
    if (hadRuntime_) {
      ::setenv("XDG_RUNTIME_DIR", saved_.c_str(), 1);
    } else {
      ::unsetenv("XDG_RUNTIME_DIR");
    }
  }
  std::string LinkTarget(const std::string& path) {
    char buffer[4096];
    const ssize_t n = ::readlink(path.c_str(), buffer, sizeof buffer);
    return n < 0 ? "" : std::string(buffer, static_cast<std::size_t>(n));
  }
  test::TempTree tree;
  std::string saved_;
  bool hadRuntime_ = false;
};

TEST_F(DriveLinkTest, LinksAreReplacedButRealFoldersNever) {
  ASSERT_TRUE(MakeDriveLink("z:", tree.MakeFolder("a")).Ok());
  EXPECT_EQ(DrivePath("Z").value_or(""), tree.Path("zwilling/Z"));
  EXPECT_EQ(LinkTarget(tree.Path("zwilling/Z")), tree.Path("a"));
  struct stat info {};
  ASSERT_EQ(::stat(tree.Path("zwilling").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);

  ASSERT_TRUE(MakeDriveLink("Z", tree.MakeFolder("b")).Ok());
  EXPECT_EQ(LinkTarget(tree.Path("zwilling/Z")), tree.Path("b"));

  tree.MakeFolder("zwilling/Y");
  EXPECT_EQ(MakeDriveLink("Y", tree.Path("a")).failure, NetworkFailure::LinkFailed);
  EXPECT_TRUE(tree.Exists("zwilling/Y"));
}

TEST_F(DriveLinkTest, AnUnconnectedLetterLeadsNowhereAndNothingCanBeMadeThere) {
  ASSERT_TRUE(MakeDriveLink("Z", tree.MakeFolder("share")).Ok());
  ASSERT_TRUE(MarkDriveUnconnected("Z"));
  EXPECT_TRUE(tree.Exists("share"));
  EXPECT_EQ(LinkTarget(tree.Path("zwilling/Z")), kUnconnectedTarget);
  EXPECT_NE(::mkdir(tree.Path("zwilling/Z/Sicherung").c_str(), 0700), 0);
  EXPECT_NE(::mkdir(tree.Path("zwilling/Z").c_str(), 0700), 0);
  tree.MakeFolder("zwilling/Y");
  EXPECT_FALSE(MarkDriveUnconnected("Y"));  // a real folder stays as it is
  EXPECT_FALSE(UnlinkDrive("Y"));
  EXPECT_TRUE(UnlinkDrive("X"));  // no letter: none is made
  EXPECT_FALSE(tree.Exists("zwilling/X"));
  EXPECT_TRUE(UnlinkDrive("Z"));
  EXPECT_EQ(LinkTarget(tree.Path("zwilling/Z")), kUnconnectedTarget);
}

TEST_F(DriveLinkTest, WithoutARuntimeFolderNoLetterIsMade) {
  ::unsetenv("XDG_RUNTIME_DIR");
  EXPECT_EQ(MakeDriveLink("Z", tree.Root()).failure, NetworkFailure::NoDriveFolder);
  ::setenv("XDG_RUNTIME_DIR", "relative/run", 1);
  EXPECT_EQ(MakeDriveLink("Z", tree.Root()).failure, NetworkFailure::NoDriveFolder);
}

}  // namespace
}  // namespace zw::platform
