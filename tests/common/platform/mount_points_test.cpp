// Which mount holds a path: the mount table's escapes, and a destination that does
// not exist yet is found through its nearest existing folder.
#include "common/platform/mount_points.h"

#include <gtest/gtest.h>

#include "common/platform/mount_info.h"
#include "support/temp_tree.h"

namespace zw::platform {
namespace {

TEST(MountPointsTest, DecodesTheMountTablesOctalEscapes) {
  EXPECT_EQ(DecodeMountInfoField("/media/anna/USB\\040STICK"), "/media/anna/USB STICK");
  EXPECT_EQ(DecodeMountInfoField("/a\\011b\\134c"), "/a\tb\\c");
  EXPECT_EQ(DecodeMountInfoField("/kein\\x escape\\04"), "/kein\\x escape\\04");
}

TEST(MountPointsTest, AMissingDestinationIsOnTheMountOfItsNearestFolder) {
  EXPECT_EQ(MountPointHolding("/"), "/");
  test::TempTree tree;
  const auto existing = MountPointHolding(tree.Root());
  ASSERT_TRUE(existing);
  EXPECT_EQ(MountPointHolding(tree.Path("noch/nicht/da/")), existing);
}

}  // namespace
}  // namespace zw::platform
