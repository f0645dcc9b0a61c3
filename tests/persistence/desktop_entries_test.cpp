#include "persistence/desktop_entries.h"

#include <gtest/gtest.h>

namespace zw {
namespace {

TEST(DesktopEntriesTest, ExecArgumentQuotingFollowsTheDesktopEntryRules) {
  struct Case {
    const char* path;
    const char* exec;
  };
  const Case cases[] = {
      // Quoted only where a reserved character needs it: plain xdg-open takes the
      // quotes of a quoted plain path for part of the program's name.
      {"/usr/bin/zwilling", "/usr/bin/zwilling"},
      {"/opt/a=b+c,d@e:f/zwilling", "/opt/a=b+c,d@e:f/zwilling"},
      {"/opt/my apps/zwilling", R"("/opt/my apps/zwilling")"},
      {"/opt/zw~1/zwilling", R"("/opt/zw~1/zwilling")"},
      {"/opt/a;b/zwilling", R"("/opt/a;b/zwilling")"},
      // Quote, backquote, dollar and backslash get a backslash, and the value's own
      // escaping doubles every backslash once more.
      {R"(/a"b/z)", R"("/a\\"b/z")"},
      {"/a`b/z", R"("/a\\`b/z")"},
      {"/a$HOME/z", R"("/a\\$HOME/z")"},
      {R"(/a\b/z)", R"("/a\\\\b/z")"},
      {"/100%/z", "/100%%/z"},
      {"/100% (x)/z", R"("/100%% (x)/z")"},
      {"/a\nb/z", R"("/a\nb/z")"},
      {"/it's/z", R"("/it's/z")"},
  };
  for (const Case& c : cases) EXPECT_EQ(QuoteExecArgument(c.path), c.exec) << c.path;
}

TEST(DesktopEntriesTest, ApplicationEntryNamesTheProgramAndTheJobType) {
  const std::string entry = DesktopEntryText("/opt/z w/zwilling");
  EXPECT_EQ(entry.rfind("[Desktop Entry]\n", 0), 0u);
  EXPECT_NE(entry.find("\nExec=\"/opt/z w/zwilling\" %f\n"), std::string::npos) << entry;
  EXPECT_NE(entry.find("\nMimeType=application/x-zwilling-job;\n"), std::string::npos);
  EXPECT_NE(entry.find("\nName=Zwilling\n"), std::string::npos);
  EXPECT_EQ(entry.find("Path="), std::string::npos);
  EXPECT_EQ(entry.find('@'), std::string::npos) << "a placeholder left over";

  const std::string icon = DesktopEntryText("/opt/z w/zwilling", "/opt/z w/");
  EXPECT_NE(icon.find("\nPath=/opt/z w/\n"), std::string::npos) << icon;
}

TEST(DesktopEntriesTest, MimePackageAndMenuNameTheirParts) {
  const std::string mime = MimePackageText();
  EXPECT_NE(mime.find(R"(<mime-type type="application/x-zwilling-job">)"), std::string::npos);
  EXPECT_NE(mime.find(R"(<glob pattern="*.zwjob"/>)"), std::string::npos);
  EXPECT_NE(mime.find(R"(<sub-class-of type="text/plain"/>)"), std::string::npos);
  const std::string menu = MenuMergeText();
  EXPECT_NE(menu.find("<Directory>haselwerk-programme.directory</Directory>"), std::string::npos);
  EXPECT_NE(menu.find("<Filename>de.haselwerk.zwilling.desktop</Filename>"), std::string::npos);
  EXPECT_NE(MenuDirectoryText().find("\nName=Haselwerk\n"), std::string::npos);
  EXPECT_NE(ProgramIconSvg().find("<svg"), std::string::npos);
}

}  // namespace
}  // namespace zw
