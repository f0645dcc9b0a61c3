// Trees that overlap by identity, not by name: a bind mount of one tree in or as the
// other, another spelling of one folder on a case-insensitive file system, and a
// chosen link pointed elsewhere once the roots are anchored. Each run is refused
// before anything is copied; neighbours that do not overlap still run.
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/run_driver.h"
#include "engine_fixture.h"
#include "support/bind_mount.h"
#include "support/exfat_mount.h"
#include "support/forwarding_file_system.h"
#include "support/temp_tree.h"

namespace zw {
namespace {

using test::TempTree;

const std::string kOverlap = "Quell- und Zielverzeichnis überschneiden sich !";

struct OverlapFixture : test::EngineFixture {
  explicit OverlapFixture(platform::FileSystem& fs = platform::RealFileSystem())
      : EngineFixture(fs) {
    settings.Uebergeordneterorder = false;
    settings.Delziel = true;
  }
  RunOutcome Run(const std::string& source, const std::string& dest) {
    host.selected[0] = source;
    host.selected[1] = dest;
    return Kopierenbutclick(ctx);
  }
};

TEST(OverlappingTrees, BindMountsAreJudgedByIdentity) {
  const struct {
    const char* name;
    const char* mounted;  // bound at "at"
    const char* at;
    const char* dest;
    bool overlap;
  } cases[] = {
      {"the source bound as the destination", "src", "dst", "dst", true},
      {"a folder of the source bound as the destination", "src/inner", "dst", "dst", true},
      {"the source bound into the destination", "src", "dst/in", "dst", true},
      {"the destination bound into the source", "dst", "src/inner/back", "dst", true},
      {"an unrelated folder bound into the destination", "other", "dst/in", "dst", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempTree t;
    t.Write("src/a.txt", "a");
    t.Write("src/inner/b.txt", "b");
    t.Write("other/o.txt", "o");
    t.MakeFolder("dst/in");
    t.MakeFolder("src/inner/back");
    const test::BindMount bind(t.Path(c.mounted), t.Path(c.at));
    if (!bind.Ready()) GTEST_SKIP() << bind.Why();
    OverlapFixture f;
    const std::vector<std::string> before = t.List();
    const RunOutcome outcome = f.Run(t.Path("src"), t.Path(c.dest));
    if (c.overlap) {
      EXPECT_EQ(outcome.end, RunEnd::Refused);
      EXPECT_EQ(outcome.refusal, kOverlap);
      EXPECT_EQ(t.List(), before);
    } else {
      EXPECT_EQ(outcome.end, RunEnd::Completed) << outcome.refusal;
      EXPECT_EQ(t.Read("dst/a.txt"), "a");
    }
  }
}

// exFAT compares names without regard to case: "DATA" is the folder "Data" (which
// exfat-fuse numbers as two inodes).
TEST(OverlappingTrees, AnotherSpellingOnACaseInsensitiveFileSystem) {
  test::ExfatMount stick;
  if (!stick.Ready()) GTEST_SKIP() << stick.Why();
  std::filesystem::create_directories(stick.Root() + "Data/sub");
  {
    std::FILE* file = std::fopen((stick.Root() + "Data/a.txt").c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fputs("a", file);
    std::fclose(file);
  }
  for (const auto& [source, dest] :
       {std::pair{"Data", "DATA"}, std::pair{"Data", "DATA/sub"}, std::pair{"data/sub", "DATA"}}) {
    SCOPED_TRACE(std::string(source) + " into " + dest);
    OverlapFixture f;
    const RunOutcome outcome = f.Run(stick.Root() + source, stick.Root() + dest);
    EXPECT_EQ(outcome.refusal, kOverlap);
    EXPECT_FALSE(std::filesystem::exists(stick.Root() + "Data/sub/a.txt"));
  }
}

// Points the chosen destination link elsewhere right after the roots are anchored:
// the run goes on beneath what the link led to when it began, so that is what the
// check must judge.
class FlippingFileSystem : public test::ForwardingFileSystem {
 public:
  FlippingFileSystem(std::string link, std::string laterTarget)
      : link_(std::move(link)), laterTarget_(std::move(laterTarget)) {}
  platform::AnchorResult AnchorRoots(const std::string& s, const std::string& d) override {
    platform::AnchorResult result = ForwardingFileSystem::AnchorRoots(s, d);
    std::filesystem::remove(link_);
    std::filesystem::create_directory_symlink(laterTarget_, link_);
    return result;
  }

 private:
  std::string link_, laterTarget_;
};

TEST(OverlappingTrees, ALinkPointedElsewhereAfterAnchoringCannotSlipThrough) {
  TempTree t;
  t.Write("src/a.txt", "a");
  t.MakeFolder("src/inner");
  t.MakeFolder("elsewhere");
  std::filesystem::create_directory_symlink(t.Path("src/inner"), t.Path("dest-link"));
  FlippingFileSystem fs(t.Path("dest-link"), t.Path("elsewhere"));
  OverlapFixture f(fs);
  const RunOutcome outcome = f.Run(t.Path("src"), t.Path("dest-link"));
  EXPECT_EQ(outcome.refusal, kOverlap);
  EXPECT_FALSE(t.Exists("src/inner/a.txt"));
  EXPECT_FALSE(t.Exists("elsewhere/a.txt"));
}

}  // namespace
}  // namespace zw
