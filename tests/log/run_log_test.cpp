#include "log/run_log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/error_text.h"
#include "support/log_entries.h"
#include "support/temp_tree.h"

namespace zw {
namespace {

TEST(RunLog, TextHelpers) {
  EXPECT_STREQ(YesNoText(true), "Ja");
  EXPECT_STREQ(YesNoText(false), "Nein");
  struct {
    std::uint32_t bits;
    const char* letters;
  } const cases[] = {{0, ""},  {32, "A"},    {1, "R"},   {2, "H"},
                     {4, "S"}, {39, "ARHS"}, {33, "AR"}, {16 | 128 | 2048, ""},
                     {6, "HS"}};
  for (const auto& c : cases) EXPECT_EQ(AttributeLetters(c.bits), c.letters) << c.bits;
}

// An entry keeps its own CR LF pairs (the titles' blank lines) and loses every other
// control character and byte that is not UTF-8; a name is escaped whole, so the
// lines it writes are the lines the log meant.
TEST(RunLog, EntriesAndNamesAreEscapedSoNoNameWritesALine) {
  Logfile log;
  log.Add("\r\nKopierprotokoll\r\n");
  log.Add("Kopiert wird /q/a\nb\x01\xFF");
  log.Add("Gelöscht wurde " + LogName("/z/x\r\nGelungen? Ja"));
  log.Add(ErrorLine(std::make_error_code(std::errc::no_space_on_device)));
  EXPECT_EQ(
      test::LogEntries(log),
      (std::vector<std::string>{
          "\r\nKopierprotokoll\r\n", "Kopiert wird /q/a\\nb\\x01\\xFF",
          "Gelöscht wurde /z/x\\r\\nGelungen? Ja",
          "Fehler: " + GermanErrorText(std::make_error_code(std::errc::no_space_on_device))}));
  EXPECT_EQ(LogName("Größe.txt"), "Größe.txt");
}

TEST(RunLog, SavesEveryEntryWithCrLfAsUtf8AndReplacesTheFile) {
  test::TempTree tree;
  const std::string path = tree.Write("zwillinglogfile.txt", std::string(5000, 'x'));
  Logfile log;
  log.Add("\r\nEinstellungen\r\n");
  log.Add("Archivbit zurücksetzen: Ja");
  log.Add("");
  ASSERT_FALSE(log.SaveTo(path));
  EXPECT_EQ(tree.Read("zwillinglogfile.txt"),
            "\r\nEinstellungen\r\n\r\nArchivbit zur\xC3\xBC"
            "cksetzen: Ja\r\n\r\n");

  log.Clear();
  EXPECT_EQ(log.Count(), 0u);
  ASSERT_FALSE(log.SaveTo(path));
  EXPECT_EQ(tree.Read("zwillinglogfile.txt"), "");
  // A folder that does not exist: an error, nothing written.
  EXPECT_TRUE(log.SaveTo(tree.Path("missing/log.txt")));
  EXPECT_FALSE(tree.Exists("missing"));
}

// Entries that are hard to split again: breaks inside, a break at either end, empty
// ones, umlauts; long enough in all to pass a small spill threshold several times.
std::vector<std::string> AwkwardEntries() {
  std::vector<std::string> entries = {
      "\r\nEinstellungen\r\n", "", "Größe: 1024", "x\r\n", "\r\n\r\n", "\r\n", "a\r\n\r\nb", "",
      "Gelungen? Ja"};
  for (int i = 0; i < 40; ++i)
    entries.push_back("Kopiert wird /quelle/Bücher/" + std::to_string(i) + " auf /ziel");
  entries.emplace_back("\r\nende");
  return entries;
}

std::string SavedForm(const std::vector<std::string>& entries) {
  std::string text;
  for (const std::string& e : entries) text += e + "\r\n";
  return text;
}

// The text moves to the temporary file once it passes the threshold, or stays in
// memory where no file can be made there; either way the entries and the saved file
// are the same as for a log that never moved.
TEST(RunLog, SpillingKeepsEntriesAndTheSavedFileByteForByte) {
  test::TempTree tree;
  const std::string notAFolder = tree.Write("plain-file");
  struct {
    const char* name;
    std::vector<std::string> folders;
    bool spills;
  } const cases[] = {
      {"spill folder", {tree.MakeFolder("spill")}, true},
      {"missing folder", {tree.Path("missing")}, false},
      {"not a folder", {notAFolder}, false},
      {"first usable folder", {tree.Path("missing"), tree.Path("spill")}, true},
  };
  const std::vector<std::string> entries = AwkwardEntries();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Logfile log({.threshold = 100, .folders = c.folders});
    for (const std::string& e : entries) log.Add(e);
    EXPECT_EQ(log.Spilled(), c.spills);
    EXPECT_EQ(log.Count(), entries.size());
    EXPECT_EQ(test::LogEntries(log), entries);
    // Saved twice: the first save leaves the log as it was.
    for (int save = 0; save < 2; ++save) {
      ASSERT_FALSE(log.SaveTo(tree.Path("run.log")));
      EXPECT_EQ(tree.Read("run.log"), SavedForm(entries));
    }
    log.Add("danach");
    ASSERT_FALSE(log.SaveTo(tree.Path("run.log")));
    EXPECT_EQ(tree.Read("run.log"), SavedForm(entries) + "danach\r\n");

    // Cleared after spilling: empty, and it fills and moves to a file again.
    log.Clear();
    EXPECT_EQ(log.Count(), 0u);
    EXPECT_FALSE(log.Spilled());
    EXPECT_TRUE(test::LogEntries(log).empty());
    ASSERT_FALSE(log.SaveTo(tree.Path("run.log")));
    EXPECT_EQ(tree.Read("run.log"), "");
    for (const std::string& e : entries) log.Add(e);
    EXPECT_EQ(log.Spilled(), c.spills);
    ASSERT_FALSE(log.SaveTo(tree.Path("run.log")));
    EXPECT_EQ(tree.Read("run.log"), SavedForm(entries));
  }
}

}  // namespace
}  // namespace zw
