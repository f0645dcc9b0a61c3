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

// Under the case rule a lookup takes the entry spelt as asked before other spellings
// (a case-sensitive side may hold both), and an entry spelt otherwise than the first
// of its name is that one's case twin, unless the filter or the attribute options
// left the first out.
TEST(FileTable, ExactSpellingFirstAndEarlierSpellings) {
  FileTable t;
  t.Append("Docs/A.TXT", 1, 1, 0);  // 0
  t.Append("docs/a.txt", 2, 2, 0);  // 1
  t.Append("DOCS/a.txt", 3, 3, 0);  // 2
  t.Append("Docs/A.TXT", 4, 4, 0);  // 3: the first's spelling again (a second pattern)
  t.Append("other.txt", 5, 5, 0);   // 4
  t.Append("Other.txt", 6, 6, 0);   // 5
  t.Append("x/Hidden", 7, 7, 0);    // 6
  t.Append("X/hidden", 8, 8, 0);    // 7
  t.Append("x/moved", 9, 9, 0);     // 8
  t.Append("x/MOVED", 10, 10, 0);   // 9
  t.SetMark(4, FileTable::Mark::Scan);
  t.SetMark(6, FileTable::Mark::Attribute);
  t.SetMark(8, FileTable::Mark::Move);

  EXPECT_EQ(t.Find("docs/a.txt"), 1);
  EXPECT_EQ(t.Find("DOCS/a.txt"), 2);
  EXPECT_EQ(t.Find("Docs/A.TXT"), 0);
  EXPECT_EQ(t.Find("docs/A.txt"), 0);  // no exact spelling: the first of any
  EXPECT_EQ(t.Find("other.txt"), 5);   // the exact one is marked
  EXPECT_EQ(t.FindScanned("x/moved"), 8);
  EXPECT_EQ(t.FindScanned("X/MOVED"), 8);

  const struct {
    std::size_t entry;
    std::int64_t twin;
  } cases[] = {{0, -1}, {1, 0}, {2, 0}, {3, -1}, {4, -1}, {5, -1}, {7, -1}, {9, 8}};
  for (const auto& c : cases) EXPECT_EQ(t.EarlierSpellingOf(c.entry), c.twin) << c.entry;

  FileTable exact;
  exact.Clear(FileTable::NameMatch::Exact);
  exact.Append("A.TXT", 1, 1, 0);
  exact.Append("a.txt", 1, 1, 0);
  EXPECT_EQ(exact.EarlierSpellingOf(1), -1);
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
