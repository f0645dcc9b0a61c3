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

struct CopiesFixture : test::EngineFixture {
  explicit CopiesFixture(platform::FileSystem& fs = platform::RealFileSystem())
      : EngineFixture(fs) {
    t.MakeFolder("src");
    t.MakeFolder("dst");
    host.selected[0] = t.Path("src");
    host.selected[1] = t.Path("dst");
    settings.Uebergeordneterorder = false;
    settings.Archvbit = false;
    main.Archivbit = false;
  }
  std::string S(const std::string& rel) const { return t.Path("src/" + rel); }
  std::string D(const std::string& rel) const { return t.Path("dst/" + rel); }
  static struct stat Stat(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st;
  }
  TempTree t;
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
