#include "persistence/ini_file.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <string>

#include "common/text_encoding.h"

#include "support/temp_tree.h"

namespace zw {
namespace {

using test::TempTree;

TEST(IniFileTest, ReadsNamesWithoutRegardToCaseAndStripsBlanks) {
  const IniFile ini = IniFile::Parse(
      "; comment = not a key\n"
      "  [ Optionen1 ]  \n"
      "\n"
      "  Filter =  *.jpg  \r\n"
      ";archivbit=1\n"
      "Archivbit=0\n"
      "archivbit=1\n");
  EXPECT_EQ(ini.Get("optionen1", "FILTER"), "*.jpg");
  EXPECT_EQ(ini.Get("OPTIONEN1", "archivbit"), "0");  // the first of two wins
  EXPECT_FALSE(ini.Get("Optionen1", ";archivbit"));
  EXPECT_FALSE(ini.Get("Optionen2", "filter"));
  EXPECT_TRUE(ini.HasSection("optionen1"));
}

TEST(IniFileTest, WholeFileKeepsUntouchedLinesAndLaysOutBlankLines) {
  const IniFile original = IniFile::Parse(
      "[A]\n"
      "x=1\n"
      "a line without equals sign\n"
      "\n\n"
      "y = 2\n"
      "[B]\n"
      "z=3");
  IniFile ini = original;
  ini.Set("a", "X", "10");   // in place, our spelling
  ini.Set("a", "new", "n");  // end of its section
  ini.Set("C", "k", "v");    // new section at the end
  EXPECT_EQ(ini.Serialize(),
            "[A]\r\nX=10\r\na line without equals sign\r\ny = 2\r\nnew=n\r\n\r\n"
            "[B]\r\nz=3\r\n\r\n"
            "[C]\r\nk=v\r\n\r\n");
  // Reading what was written gives back the same file.
  EXPECT_EQ(IniFile::Parse(ini.Serialize()).Serialize(), ini.Serialize());
}

TEST(IniFileTest, ValuesSurviveStrippingAndNeverBreakTheLine) {
  struct Case {
    std::string value;
    std::string readBack;
  };
  const Case cases[] = {
      {"/data/trailing blank ", "/data/trailing blank "},
      {" leading", " leading"},
      {"\"quoted\"", "\"quoted\""},
      {"", ""},
      {"D:\\Daten\\Projekte", "D:\\Daten\\Projekte"},
      // Escaped on one line and read back as it was; nothing injected.
      {"two\nlines\r\n[Check]\nWroteSuccesful=1", "two\nlines\r\n[Check]\nWroteSuccesful=1"},
      {"tab\there  100%", "tab\there  100%"},
      {"%!looks escaped", "%!looks escaped"},
      {"%!", "%!"},
      {" %!\n ", " %!\n "},
      {"100%", "100%"},
      {std::string("nul\0byte", 8), std::string("nul\0byte", 8)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.value));
    IniFile ini;
    ini.Set("S", "k", c.value);
    const std::string text = ini.Serialize();
    const IniFile back = IniFile::Parse(text);
    EXPECT_EQ(back.Get("S", "k"), c.readBack);
    EXPECT_EQ(back.SectionNames().size(), 1u);
    // A value that needs no escape is written as it is.
    if (c.value.find_first_of(std::string("\n\t\0%", 4)) == std::string::npos) {
      EXPECT_NE(text.find(c.value), std::string::npos);
    }
  }
}

TEST(IniFileTest, RemoveDeletesEveryMatchingKeyOfTheSectionOnly) {
  IniFile ini = IniFile::Parse("[N]\nPasswort=a\nx=1\npasswort=b\n[M]\npasswort=c\n");
  EXPECT_TRUE(ini.Remove("n", "passwort"));
  EXPECT_FALSE(ini.Remove("n", "passwort"));
  EXPECT_EQ(ini.Serialize(), "[N]\r\nx=1\r\n\r\n[M]\r\npasswort=c\r\n\r\n");
}

TEST(IniFileTest, LoadDecodesWindows1252AndReportsUnreadableFiles) {
  TempTree tree;
  tree.Write("old.ini",
             "[Optionen1]\r\nSource=C:\\Gr\xF6\xDF"
             "e\r\n");
  EXPECT_EQ(IniFile::Load(tree.Path("old.ini")).Get("Optionen1", "Source"), "C:\\Größe");

  std::error_code error;
  IniFile::Load(tree.Path("missing.ini"), &error);
  EXPECT_FALSE(error);
  tree.MakeFolder("folder.ini");
  EXPECT_FALSE(ReadIniBytes(tree.Path("folder.ini")).bytes.size());
  IniFile::Load(tree.Path("folder.ini"), &error);
  EXPECT_TRUE(error);
  // A FIFO in a file's place must not block the reader.
  ASSERT_EQ(::mkfifo(tree.Path("fifo.ini").c_str(), 0600), 0);
  IniFile::Load(tree.Path("fifo.ini"), &error);
  EXPECT_TRUE(error);
}

TEST(IniFileTest, OversizedFileIsRefusedNotRead) {
  TempTree tree;
  std::string huge(kMaxIniFileSize + 1, 'x');
  huge.replace(0, 8, "[A]\nk=v\n");
  tree.Write("huge.ini", huge);
  const IniReadResult read = ReadIniBytes(tree.Path("huge.ini"));
  EXPECT_EQ(read.error, std::errc::file_too_large);
  EXPECT_TRUE(read.bytes.empty());
  EXPECT_FALSE(ReadIniKey(tree.Path("huge.ini"), "A", "k"));
  EXPECT_EQ(WriteIniKey(tree.Path("huge.ini"), "A", "k", "w"), std::errc::file_too_large);
  EXPECT_EQ(tree.Read("huge.ini").size(), huge.size());
}

// Whatever garbage a file held, what is written of it reads back the same: the
// same text, the same sections.
TEST(IniFileTest, BinaryGarbageParsesWithoutHarmAndRoundTrips) {
  std::string garbage;
  for (int i = 0; i < 100000; ++i) garbage += static_cast<char>((i * 7919) % 256);
  using namespace std::string_literals;  // the NULs belong to the text
  garbage += "\n[Allgemein\n=\n[]\n==\n[x]]\n\0\0=\0\n[Lastval]\nk=\0v\n"s;
  const IniFile ini = IniFile::Parse(DecodeTextFile(garbage));
  EXPECT_FALSE(ini.Get("Allgemein", "Anzahl"));
  EXPECT_TRUE(ini.HasSection("Lastval"));
  const std::string written = ini.Serialize();
  const IniFile again = IniFile::Parse(DecodeTextFile(written));
  EXPECT_TRUE(again.Serialize() == written);  // not printed: 200 kB of garbage
  EXPECT_EQ(again.SectionNames(), ini.SectionNames());
}

// Single-key access edits one line and leaves every other byte alone.
TEST(IniKeyTest, WritesInPlaceAndAppendsWhereTheSectionEnds) {
  struct Case {
    const char* name;
    std::string before, section, key, value, after;
  };
  const Case cases[] = {
      {"replace keeps line ends and neighbours", "; kept\n[A]\nk = old\r\nother=1\n\n\n[B]\nk=2\n",
       "a", "K", "new", "; kept\n[A]\nK=new\r\nother=1\n\n\n[B]\nk=2\n"},
      {"new key after the last line, before the blank line", "[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\n\r\n",
       "A", "Source", "D:\\Daten", "[A]\r\nx=1\r\nSource=D:\\Daten\r\n\r\n[B]\r\ny=2\r\n\r\n"},
      {"new key in a section that ends the file without a line end", "[A]\nx=1", "A", "y", "2",
       "[A]\nx=1\r\ny=2\r\n"},
      {"new section at the end", "[A]\r\nx=1\r\n\r\n", "Allgemein", "Anzahl", "2",
       "[A]\r\nx=1\r\n\r\n[Allgemein]\r\nAnzahl=2\r\n"},
      {"new section after a last line without a line end", "[A]\nx=1", "B", "y", "2",
       "[A]\nx=1\r\n[B]\r\ny=2\r\n"},
      {"missing file", "", "Lastval", "Source", "/home/u", "[Lastval]\r\nSource=/home/u\r\n"},
      {"byte-order mark kept", "\xEF\xBB\xBF[A]\nx=1\n", "A", "x", "2", "\xEF\xBB\xBF[A]\nx=2\n"},
      {"only the first of two equal sections", "[A]\nx=1\n[a]\nx=1\n", "A", "x", "9",
       "[A]\nx=9\n[a]\nx=1\n"},
  };
  for (const Case& c : cases) {
    TempTree tree;
    const std::string path = tree.Path("f.ini");
    if (!c.before.empty()) tree.Write("f.ini", c.before);
    ASSERT_FALSE(WriteIniKey(path, c.section, c.key, c.value)) << c.name;
    EXPECT_EQ(tree.Read("f.ini"), c.after) << c.name;
    EXPECT_EQ(ReadIniKey(path, c.section, c.key), c.value) << c.name;
  }
}

TEST(IniKeyTest, Windows1252FileBecomesUtf8AndKeepsItsText) {
  TempTree tree;
  tree.Write("s.zwjob", "[Optionen1]\r\nSource=C:\\M\xFCll\r\n");
  ASSERT_FALSE(WriteIniKey(tree.Path("s.zwjob"), "Allgemein", "Anzahl", "1"));
  EXPECT_EQ(tree.Read("s.zwjob"), "[Optionen1]\r\nSource=C:\\Müll\r\n[Allgemein]\r\nAnzahl=1\r\n");
}

TEST(IniKeyTest, UnreadableFileIsLeftAlone) {
  TempTree tree;
  tree.MakeFolder("dir.ini");
  EXPECT_TRUE(WriteIniKey(tree.Path("dir.ini"), "A", "k", "v"));
  EXPECT_FALSE(ReadIniKey(tree.Path("dir.ini"), "A", "k"));
  EXPECT_FALSE(ReadIniKey(tree.Path("none.ini"), "A", "k"));
}

}  // namespace
}  // namespace zw
