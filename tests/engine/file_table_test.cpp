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

// Without regard to case, as case-insensitive file systems compare names: each
// character folded on its own, no full folding, no normalisation.
TEST(FileTable, CaseVariantsShareOneChainOtherSpellingsDoNot) {
  const std::string nfc = "caf\xC3\xA9.txt", nfd = "cafe\xCC\x81.txt";
  FileTable t;
  t.Append("Größe.TXT", 1, 1, 0);
  t.Append("GRÖßE.txt", 2, 2, 0);
  t.Append("strasse.txt", 3, 3, 0);
  t.Append(nfc, 4, 4, 0);
  EXPECT_EQ(t.Find("größe.txt"), 0);
  t.SetMark(0, FileTable::Mark::Move);
  EXPECT_EQ(t.Find("größe.txt"), 1);
  EXPECT_EQ(t.Find("grösse.txt"), -1);
  EXPECT_EQ(t.Find("straße.txt"), -1);
  EXPECT_EQ(t.Find("STRASSE.TXT"), 2);
  EXPECT_EQ(t.Find("CAF\xC3\x89.TXT"), 3);
  EXPECT_EQ(t.Find(nfd), -1);
  // Namesakes, marked or not: the two spellings of one name, never another name.
  EXPECT_TRUE(t.HasNamesake(0));
  EXPECT_TRUE(t.HasNamesake(1));
  EXPECT_FALSE(t.HasNamesake(2));
  EXPECT_FALSE(t.HasNamesake(3));
}

// Both trees case-sensitive: names match byte for byte, and twins are two entries.
TEST(FileTable, ExactMatchingKeepsCaseTwinsApart) {
  FileTable t;
  t.Clear(FileTable::NameMatch::Exact);
  t.Append("Notes.txt", 1, 1, 0);
  t.Append("NOTES.txt", 2, 2, 0);
  EXPECT_EQ(t.Find("Notes.txt"), 0);
  EXPECT_EQ(t.Find("NOTES.txt"), 1);
  EXPECT_EQ(t.Find("notes.txt"), -1);
  // Enough entries to rehash: lookups stay exact.
  for (int i = 0; i < 3000; ++i) t.Append("f" + std::to_string(i), 0, 0, 0);
  EXPECT_EQ(t.Find("NOTES.txt"), 1);
  EXPECT_EQ(t.Find("F2999"), -1);
  EXPECT_EQ(t.Find("f2999"), 3001);
  EXPECT_FALSE(t.HasNamesake(0));
  t.Append("f7", 0, 0, 0);
  EXPECT_TRUE(t.HasNamesake(9));
  EXPECT_TRUE(t.HasNamesake(3002));
  EXPECT_FALSE(t.HasNamesake(8));
  t.Clear(FileTable::NameMatch::IgnoreCase);
  t.Append("Notes.txt", 1, 1, 0);
  EXPECT_EQ(t.Find("NOTES.TXT"), 0);
}

// Attribute marks, like move marks, hide an entry from Find only.
TEST(FileTable, AttributeMarksStillCountAsScanned) {
  FileTable t;
  t.Append(".bashrc", 1, 1, 2);
  t.SetMark(0, FileTable::Mark::Attribute);
  EXPECT_EQ(t.Find(".bashrc"), -1);
  EXPECT_EQ(t.FindScanned(".bashrc"), 0);
  EXPECT_EQ(t.Path(0), ".");
}

// The paths are kept per block of entries, long ones apart: every entry reads back
// and is found, whichever side of a block boundary it falls on, empty and long
// paths included.
TEST(FileTable, PathsReadBackAcrossBlockBoundaries) {
  const std::string longPath = "tief/" + std::string(70000, 'x') + ".dat";
  const auto pathOf = [&](int i) {
    if (i % 4096 == 4095 || i == 5000) return longPath + std::to_string(i);
    if (i == 4096 || i == 8192 || i == 6000) return std::string();
    return "d" + std::to_string(i % 7) + "/Datei" + std::to_string(i);
  };
  FileTable t;
  const int n = 3 * 4096 + 5;
  for (int i = 0; i < n; ++i) t.Append(pathOf(i), i, i, 0);
  ASSERT_EQ(t.Count(), static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    ASSERT_EQ(t.RecordedPath(i), pathOf(i)) << i;
    ASSERT_EQ(t.Size(i), i);
    if (!pathOf(i).empty()) {
      ASSERT_EQ(t.Find(pathOf(i)), i) << i;
    }
  }
  EXPECT_EQ(t.Find(""), 4096);
  EXPECT_TRUE(t.HasNamesake(8192));
  EXPECT_EQ(t.Find(longPath), -1);
}

// Entries of one compared path form a chain in insertion order, however long and
// across however many blocks; lookups give the first unmarked member.
TEST(FileTable, LongChainsKeepInsertionOrder) {
  FileTable t;
  const int members = 3000;
  for (int i = 0; i < members; ++i) {
    t.Append(i % 2 ? "Ordner/Gleich.txt" : "ordner/gleich.TXT", i, i, 0);
    t.Append("anders" + std::to_string(i), 0, 0, 0);
  }
  for (int i = 0; i < members - 1; ++i) {
    ASSERT_EQ(t.Find("ORDNER/GLEICH.TXT"), 2 * i);
    ASSERT_TRUE(t.HasNamesake(2 * i));
    ASSERT_FALSE(t.HasNamesake(2 * i + 1));
    t.SetMark(2 * i, i % 3 ? FileTable::Mark::Scan : FileTable::Mark::Move);
  }
  EXPECT_EQ(t.Find("ordner/gleich.txt"), 2 * (members - 1));
  EXPECT_EQ(t.FindScanned("ordner/gleich.txt"), 0);
  t.SetMark(2 * (members - 1), FileTable::Mark::Scan);
  EXPECT_EQ(t.Find("ordner/gleich.txt"), -1);
  t.Append("ORDNER/gleich.txt", 7, 7, 0);
  EXPECT_EQ(t.Find("ordner/gleich.txt"), 2 * members);
}

}  // namespace
}  // namespace zw
