#include "ui/path_shortening.h"

#include <gtest/gtest.h>

namespace zw::ui {
namespace {

// One pixel per character keeps the expectations readable.
int Chars(const QString& text) { return static_cast<int>(text.size()); }

TEST(ShortenPath, ReplacesLeadingFoldersOneByOneAndNeverCutsTheName) {
  struct Case {
    const char* path;
    int width;
    const char* expected;
  } const cases[] = {
      {"a/b/c/datei.txt", 15, "a/b/c/datei.txt"},  // fits
      {"a/b/c/datei.txt", 14, ".../datei.txt"},    // "..." is wider than a one-letter folder
      {"eins/zwei/drei/datei.txt", 21, ".../drei/datei.txt"},
      {"eins/zwei/drei/datei.txt", 19, ".../drei/datei.txt"},
      {"eins/zwei/drei/datei.txt", 18, ".../drei/datei.txt"},
      {"eins/zwei/drei/datei.txt", 17, ".../datei.txt"},
      {"eins/zwei/drei/datei.txt", 3, ".../datei.txt"},  // the name stays whole
      {"/home/anna/Projekte/Zwilling", 24, ".../Projekte/Zwilling"},
      {"/home/anna/Projekte/Zwilling", 12, ".../Zwilling"},
      {"/home/anna/", 8, ".../anna/"},  // a trailing separator stays with the name
      {"datei.txt", 2, "datei.txt"},    // nothing to replace
      {"/", 0, "/"},
      {"", 0, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ShortenPath(QString::fromUtf8(c.path), c.width, Chars).toStdString(), c.expected)
        << c.path << " in " << c.width;
  }
}

}  // namespace
}  // namespace zw::ui
