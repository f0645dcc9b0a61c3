// A real run's copies keep what cp -a keeps beyond content: folder modes and times
// (set once the folder's content is done), and hard links among the source's files,
// which stay one file with several names, through the copy pipeline as one by one.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "engine/run_driver.h"
#include "engine_fixture.h"
#include "run_fixture.h"
#include "support/forwarding_file_system.h"
#include "support/temp_tree.h"

namespace zw {
namespace {

using test::TempTree;

// The real file system, taken as sequential: the run copies without its pipeline.
struct SequentialFileSystem : test::ForwardingFileSystem {
  SequentialFileSystem() : ForwardingFileSystem(platform::RealFileSystem()) {}
  bool SupportsConcurrentCalls() const override { return false; }
  std::error_code CopyFileWithVersion(const std::string& s, const std::string& t,
                                      platform::IfReadOnly ifReadOnly,
                                      platform::CopiedVersion& copied) override {
    return inner_.CopyFileWithVersion(s, t, ifReadOnly, copied);
  }
};

struct CopiesFixture : test::RunFixture {
  explicit CopiesFixture(platform::FileSystem& fs = platform::RealFileSystem()) : RunFixture(fs) {
    settings.Archvbit = false;
    main.Archivbit = false;
  }
  static struct stat Stat(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st;
  }
};

void SetFolder(const std::string& path, mode_t mode, std::time_t mtime) {
  const timespec times[2] = {{mtime, 0}, {mtime, 250'000'000}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  ASSERT_EQ(::chmod(path.c_str(), mode), 0);
}

TEST(CopiesKeep, FolderModesAndTimesAsTheSourceHasThem) {
  CopiesFixture f;
  f.t.Write("src/geheim/unter/datei.txt", "inhalt");
  f.t.Write("src/geheim/neben.txt", "neben");
  f.t.Write("src/offen/a.txt", "a");
  SetFolder(f.S("geheim/unter"), 0750, 1'500'000'000);
  SetFolder(f.S("geheim"), 0700, 1'400'000'000);
  SetFolder(f.S("offen"), 0775, 1'300'000'000);
  Kopierenbutclick(f.ctx);
  EXPECT_EQ(f.ctx.Fehler, 0u);
  EXPECT_EQ(f.t.Read("dst/geheim/unter/datei.txt"), "inhalt");
  for (const char* folder : {"geheim", "geheim/unter", "offen"}) {
    SCOPED_TRACE(folder);
    const struct stat source = CopiesFixture::Stat(f.S(folder));
    const struct stat copy = CopiesFixture::Stat(f.D(folder));
    EXPECT_EQ(copy.st_mode & 07777, source.st_mode & 07777);
    EXPECT_EQ(copy.st_mtim.tv_sec, source.st_mtim.tv_sec);
    EXPECT_EQ(copy.st_mtim.tv_nsec, source.st_mtim.tv_nsec);
  }
  // The chosen destination folder keeps its own.
  EXPECT_NE(CopiesFixture::Stat(f.t.Path("dst")).st_mtim.tv_sec, 1'400'000'000);
}

// A folder whose attributes cannot be set is named in the log by its own path; the
// other folders still take theirs.
TEST(CopiesKeep, AFolderWhoseAttributesCannotBeSetIsNamed) {
  struct RefusingOne : test::ForwardingFileSystem {
    RefusingOne() : ForwardingFileSystem(platform::RealFileSystem()) {}
    void CopyFolderAttributesOf(
        const std::string& s, const std::string& t, std::span<const FolderAttributePair> folders,
        const std::function<void(std::size_t, std::error_code)>& failed) override {
      std::vector<FolderAttributePair> others;
      std::vector<std::size_t> index;
      for (std::size_t i = 0; i < folders.size(); ++i) {
        if (folders[i].target == "b/") {
          failed(i, std::make_error_code(std::errc::permission_denied));
          continue;
        }
        others.push_back(folders[i]);
        index.push_back(i);
      }
      inner_.CopyFolderAttributesOf(
          s, t, others, [&](std::size_t i, std::error_code ec) { failed(index[i], ec); });
    }
  } fs;
  CopiesFixture f(fs);
  f.main.Logfileerstellen1 = true;
  for (const char* folder : {"a", "b", "c"}) f.t.Write(std::string("src/") + folder + "/f.txt");
  SetFolder(f.S("a"), 0700, 1'300'000'000);
  SetFolder(f.S("c"), 0700, 1'300'000'000);
  Kopierenbutclick(f.ctx);
  EXPECT_EQ(f.LinesStartingWith("Ordnerattribute konnten nicht gesetzt werden bei "), 1);
  EXPECT_TRUE(f.Logged("Ordnerattribute konnten nicht gesetzt werden bei " + f.D("b/")));
  for (const char* folder : {"a", "c"})
    EXPECT_EQ(CopiesFixture::Stat(f.D(folder)).st_mtim.tv_sec, 1'300'000'000) << folder;
}

// Three names of one file and a file of its own, one by one and through the pipeline
// (which leaves files with several names to the entry itself).
TEST(CopiesKeep, HardLinksStayOneFileWithSeveralNames) {
  SequentialFileSystem sequential;
  for (const bool pipeline : {true, false}) {
    SCOPED_TRACE(pipeline ? "pipeline" : "one by one");
    CopiesFixture f(pipeline ? platform::RealFileSystem() : sequential);
    f.t.Write("src/a.txt", "shared");
    f.t.Write("src/own.txt", "own");
    f.t.MakeFolder("src/sub");
    ASSERT_EQ(::link(f.S("a.txt").c_str(), f.S("sub/b.txt").c_str()), 0);
    ASSERT_EQ(::link(f.S("a.txt").c_str(), f.S("c.txt").c_str()), 0);
    Kopierenbutclick(f.ctx);
    EXPECT_EQ(f.ctx.Fehler, 0u);
    const struct stat a = CopiesFixture::Stat(f.D("a.txt"));
    EXPECT_EQ(a.st_nlink, 3u);
    EXPECT_EQ(CopiesFixture::Stat(f.D("sub/b.txt")).st_ino, a.st_ino);
    EXPECT_EQ(CopiesFixture::Stat(f.D("c.txt")).st_ino, a.st_ino);
    EXPECT_EQ(CopiesFixture::Stat(f.D("own.txt")).st_nlink, 1u);
    EXPECT_EQ(f.t.Read("dst/sub/b.txt"), "shared");
    // Not the source's inode: a copy, linked among its own names.
    EXPECT_NE(a.st_ino, CopiesFixture::Stat(f.S("a.txt")).st_ino);
  }
}

}  // namespace
}  // namespace zw
