// Inputs the INI fuzz target found, kept as cases: byte order marks inside a file,
// and values that are not UTF-8.
#include <gtest/gtest.h>

#include <string>

#include "common/text_encoding.h"
#include "persistence/ini_file.h"
#include "support/temp_tree.h"

namespace zw {
namespace {

IniFile Reread(const IniFile& ini) { return IniFile::Parse(DecodeTextFile(ini.Serialize())); }

// A line that begins with a byte order mark is read the same wherever it stands, so
// writing it as the file's first line does not change what the file says.
TEST(IniFuzzFindings, ByteOrderMarksAtLineStartsSurviveTheRoundTrip) {
  const std::string bom = "\xEF\xBB\xBF";
  const std::string inputs[] = {
      "\n" + bom,  // found: a mark alone on the first non-blank line
      std::string("\x00\x01\n", 3) + bom + "@",
      "\n" + bom + "k=v\n[A]\nx=1\n",  // a key behind the mark
      bom + bom + "[A]\nx=1\n",        // two marks
  };
  for (const std::string& input : inputs) {
    SCOPED_TRACE(testing::PrintToString(input));
    const IniFile ini = IniFile::Parse(DecodeTextFile(input));
    const std::string written = ini.Serialize();
    EXPECT_EQ(Reread(ini).Serialize(), written);
  }
}

// Two UTF-8 files with marks joined into one: the second file's sections are found
// by whole-file and single-key access alike, and a single-key write changes the
// key where it stands instead of appending a second section of that name.
TEST(IniFuzzFindings, JoinedFilesKeepTheSectionsBehindAByteOrderMark) {
  test::TempTree tree;
  const std::string path =
      tree.Write("joined.ini", "\xEF\xBB\xBF[A]\r\nx=1\r\n\xEF\xBB\xBF[B]\r\ny=2\r\n");
  EXPECT_EQ(IniFile::Load(path).Get("B", "y"), "2");
  EXPECT_EQ(ReadIniKey(path, "B", "y"), "2");
  ASSERT_FALSE(WriteIniKey(path, "B", "y", "3"));
  EXPECT_EQ(ReadIniKey(path, "B", "y"), "3");
  EXPECT_EQ(IniFile::Load(path).SectionNames(), (std::vector<std::string>{"A", "B"}));
}

// A value that is not UTF-8 (a folder name from an old archive) would make the reader
// take the whole file for Windows-1252 and garble every other value in it; it is
// stored escaped instead, by both kinds of access, and read back byte for byte.
TEST(IniFuzzFindings, ValueThatIsNotUtf8IsKeptAndSparesTheRest) {
  const std::string latin1 = "/daten/caf\xE9";
  const std::string umlaut =
      "/daten/B\xC3\xBC"
      "cher";
  IniFile ini;
  ini.Set("Lastval", "Source", latin1);
  ini.Set("Lastval", "Destination", umlaut);
  EXPECT_TRUE(IsValidUtf8(ini.Serialize()));
  const IniFile back = Reread(ini);
  EXPECT_EQ(back.Get("Lastval", "Source"), latin1);
  EXPECT_EQ(back.Get("Lastval", "Destination"), umlaut);

  test::TempTree tree;
  const std::string path = tree.Write("state.ini", "[Lastval]\r\nDestination=" + umlaut + "\r\n");
  ASSERT_FALSE(WriteIniKey(path, "Lastval", "Source", latin1));
  EXPECT_TRUE(IsValidUtf8(tree.Read("state.ini")));
  EXPECT_EQ(ReadIniKey(path, "Lastval", "Source"), latin1);
  EXPECT_EQ(ReadIniKey(path, "Lastval", "Destination"), umlaut);
}

}  // namespace
}  // namespace zw
