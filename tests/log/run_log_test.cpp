#include "log/run_log.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace zw
