#include "engine/file_table.h"

#include <gtest/gtest.h>

#include <string>

namespace zw {
namespace {

TEST(FileTable, FindsTheFirstUnmarkedEntryWithoutRegardToCase) {
  FileTable t;
  t.Append("sub/Bericht.DOC", 10, 1.0, 32);
  t.Append("other.txt", 20, 2.0, 0);
  t.Append("SUB/bericht.doc", 30, 3.0, 1);

  EXPECT_EQ(t.Count(), 3u);
  EXPECT_EQ(t.Find("sub/bericht.doc"), 0);
  EXPECT_EQ(t.Find("OTHER.TXT"), 1);
  EXPECT_EQ(t.Find("missing"), -1);
  EXPECT_EQ(t.Find("sub"), -1);

  // A marked entry keeps its index and count but is never found for a real path.
  t.SetMark(0, FileTable::Mark::Scan);
  EXPECT_EQ(t.Path(0), ".");
  EXPECT_EQ(t.RecordedPath(0), "sub/Bericht.DOC");
  EXPECT_EQ(t.Count(), 3u);
  EXPECT_EQ(t.Size(0), 10);
  EXPECT_EQ(t.Find("sub/bericht.doc"), 2);
  EXPECT_EQ(t.Find("."), -1);
}

TEST(FileTable, MoveMarksHideFromFindButNotFromFindScanned) {
  FileTable t;
  t.Append("a.txt", 1, 1.0, 0);
  t.Append("b.txt", 1, 1.0, 0);
  t.SetMark(0, FileTable::Mark::Move);
  t.SetMark(1, FileTable::Mark::Scan);
  EXPECT_EQ(t.Find("a.txt"), -1);
  EXPECT_EQ(t.FindScanned("A.TXT"), 0);
  EXPECT_EQ(t.FindScanned("b.txt"), -1);
}

TEST(FileTable, GrowthStepsAndLargeTablesStayConsistent) {
  FileTable t;
  EXPECT_TRUE(t.AtGrowthStep());
  const int n = 100000;
  for (int i = 0; i < n; ++i) {
    EXPECT_EQ(t.AtGrowthStep(), i % 1000 == 0);
    t.Append("dir" + std::to_string(i % 97) + "/File" + std::to_string(i) + ".dat", i, i, 0);
  }
  for (int i = 0; i < n; i += 997)
    EXPECT_EQ(t.Find("DIR" + std::to_string(i % 97) + "/file" + std::to_string(i) + ".DAT"), i);
  t.Clear();
  EXPECT_EQ(t.Count(), 0u);
  EXPECT_EQ(t.Find("dir0/File0.dat"), -1);
  t.Append("x", 1, 1, 0);
  EXPECT_EQ(t.Find("X"), 0);
}

TEST(FileTable, UnicodeSpellingsShareOneChain) {
  FileTable t;
  t.Append("Größe.TXT", 1, 1, 0);
  t.Append("grösse.txt", 2, 2, 0);
  EXPECT_EQ(t.Find("GRÖSSE.txt"), 0);
  t.SetMark(0, FileTable::Mark::Move);
  EXPECT_EQ(t.Find("größe.txt"), 1);
}

}  // namespace
}  // namespace zw
