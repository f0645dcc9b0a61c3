// The starting points the folder trees offer, from a private home, runtime folder,
// media folders and mount list.
#include "common/platform/services/volumes.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "common/platform/services/network_drive.h"
#include "support/temp_tree.h"

namespace zw::platform {
namespace {

TEST(Volumes, HomeMountedVolumesGvfsAndLettersByLabelThenTheRoot) {
  zw::test::TempTree t;
  t.MakeFolder("home");
  t.MakeFolder("media/tester/USB STICK");
  t.MakeFolder("media/tester/leer");  // a mount point left behind, nothing mounted
  t.MakeFolder("media/other/FREMD");  // another user's volume
  t.MakeFolder("mnt/daten");
  t.MakeFolder("run/gvfs/smb-share:server=nas,share=archiv");
  t.MakeFolder("run/zwilling");
  ASSERT_EQ(::symlink(t.Path("mnt/daten").c_str(), t.Path("run/zwilling/Z").c_str()), 0);
  ASSERT_EQ(::symlink(kUnconnectedTarget, t.Path("run/zwilling/Y").c_str()), 0);

  VolumeSources sources;
  sources.home = t.Path("home");
  sources.user = "tester";
  sources.runtimeDir = t.Path("run");
  sources.mediaRoots = {t.Path("media"), t.Path("mnt")};
  sources.mountPoints = {t.Path("media/tester/USB STICK"), t.Path("media/other/FREMD"),
                         t.Path("mnt/daten"), "/"};

  std::vector<std::string> seen;
  for (const Volume& v : ListVolumes(sources)) seen.push_back(v.label + " = " + v.path);
  EXPECT_EQ(seen, (std::vector<std::string>{
                      "Persönlicher Ordner = " + t.Path("home"),
                      "USB STICK = " + t.Path("media/tester/USB STICK"),
                      "daten = " + t.Path("mnt/daten"),
                      "archiv auf nas = " + t.Path("run/gvfs/smb-share:server=nas,share=archiv"),
                      "Z: = " + t.Path("run/zwilling/Z"),
                      "/ = /",
                  }));
}

TEST(Volumes, NothingButTheRootWithoutHomeOrRuntimeFolder) {
  VolumeSources sources;
  sources.mediaRoots = {"/nonexistent/media"};
  const auto volumes = ListVolumes(sources);
  ASSERT_EQ(volumes.size(), 1u);
  EXPECT_EQ(volumes[0].path, "/");
}

}  // namespace
}  // namespace zw::platform
