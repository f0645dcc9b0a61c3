// A camera card as the source of the default job: exFAT keeps no archive bits, so the
// program keeps them in its state database, and the nightly run neither fails nor
// copies the card again.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "support/exfat_mount.h"
#include "support/job_script.h"
#include "support/temp_tree.h"
#include "zwilling_process.h"

namespace zw {
namespace {

void WritePhoto(const std::string& path, const std::string& content) {
  std::FILE* f = std::fopen(path.c_str(), "w");
  ASSERT_NE(f, nullptr) << path;
  std::fputs(content.c_str(), f);
  std::fclose(f);
}

TEST(CameraCard, TheDefaultJobCopiesEachPhotoOnce) {
  test::ExfatMount card;
  if (!card.Ready()) GTEST_SKIP() << card.Why();
  test::TempTree tree;
  const std::string dcim = card.Root() + "DCIM";
  ASSERT_EQ(::mkdir(dcim.c_str(), 0755), 0);
  for (const char* name : {"IMG_0001.JPG", "IMG_0002.JPG", "IMG_0003.JPG"})
    WritePhoto(dcim + "/" + name, name);
  tree.MakeFolder("home");
  tree.Write("job.zwjob", test::SingleJobScript(dcim, tree.Path("backup")));
  const auto run = [&] {
    const test::ProcessResult result =
        test::RunZwilling({tree.Path("job.zwjob")}, tree.Path("home"), tree.Root());
    EXPECT_EQ(result.exitStatus, 0) << result.errorOutput << tree.Read("job.log");
    return tree.Read("job.log");
  };

  EXPECT_NE(run().find("3 Dateien kopiert, 0 übersprungen"), std::string::npos);
  EXPECT_EQ(tree.Read("backup/IMG_0002.JPG"), "IMG_0002.JPG");
  EXPECT_TRUE(tree.Exists("home/.local/state/zwilling/state.db"));
  EXPECT_NE(run().find("0 Dateien kopiert, 3 übersprungen"), std::string::npos);
  WritePhoto(dcim + "/IMG_0004.JPG", "new");
  const std::string log = run();
  EXPECT_NE(log.find("1 Dateien kopiert, 3 übersprungen"), std::string::npos) << log;
  EXPECT_NE(log.find("IMG_0004.JPG auf "), std::string::npos);
  EXPECT_EQ(tree.Read("backup/IMG_0004.JPG"), "new");
}

}  // namespace
}  // namespace zw
