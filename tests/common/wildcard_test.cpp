#include "common/wildcard.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "common/case_fold.h"

namespace zw {
namespace {

TEST(Wildcard, MatchesLikeDos) {
  struct Case {
    const char* pattern;
    const char* name;
    bool matches;
  } const cases[] = {
      {"*.TXT", "a.txt", true},
      {"*.txt", "a.txt.bak", false},
      {"*.*", "README", true},  // also names without a dot
      {"*.*", "archiv.tar.gz", true},
      {"*", "README", true},
      {"a*", "abc.txt", true},
      {"a*c", "ac", true},
      {"a*c", "abcbc", true},
      {"a*c", "abcb", false},
      {"a*b*c", "aXbYc", true},
      {"**", "x", true},
      {"a?c", "abc", true},
      {"a?c", "ac", false},
      {"*?", "", false},
      {"bericht", "BERICHT", true},
      {"bericht", "bericht2", false},
      {"", "a.txt", false},  // an empty pattern matches nothing
      {"", "", false},
      {" *.txt", "a.txt", false},  // the pattern is used as written
      {" *.txt", " a.txt", true},
      {"*.txt ", "a.txt", false},
      // One "?" is one character, however many bytes it takes.
      {"?.txt", "ä.txt", true},
      {"??.txt", "ä.txt", false},
      {"?.txt", "o\xCC\x88.txt", true},  // decomposed umlaut is one character
      {"Gro?e.txt", "Große.txt", true},
      {"Gro??e.txt", "Große.txt", false},
      // Full case folding, as the file tables compare.
      {"Größe.*", "GRÖSSE.TXT", true},
      {"GRÖSSE.*", "größe.txt", true},
      {"ärger*", "ÄRGER.doc", true},
      {"*ss*", "Straße", true},
      {"*s", "Straß", false},  // a star never splits a character
      {"s?", "ß", false},
      // Invalid UTF-8: bytes are characters, ASCII letters fold.
      {"A?C",
       "a\xFF"
       "c",
       true},
      {"\xFF*",
       "\xFF"
       "ABC",
       true},
      {"?", "\xFF", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("'") + c.pattern + "' ~ '" + c.name + "'");
    EXPECT_EQ(MatchesWildcard(c.pattern, c.name), c.matches);
  }
}

// A pattern without wildcards matches exactly the names the file tables take for
// the same name.
TEST(Wildcard, LiteralPatternAgreesWithTableComparison) {
  // Adjacent literals end a hex escape ("\xC3\x9F" "e"), they are not a lost comma.
  // NOLINTBEGIN(bugprone-suspicious-missing-comma)
  const char* names[] = {"Größe.TXT",
                         "grösse.txt",
                         "GROSSE.TXT",
                         "Gro\xCC\x88\xC3\x9F"
                         "e.txt",
                         "ärger",
                         "ÄRGER",
                         "abc",
                         "ABC",
                         "abd",
                         "\xFF"
                         "ABC",
                         "\xFF"
                         "abc",
                         "straße",
                         "STRASSE",
                         "Ǆ",
                         "ǆ",
                         "ǅ",
                         "ΣΊΣΥΦΟΣ",
                         "σίσυφος",
                         "İ",
                         "i\xCC\x87"};
  // NOLINTEND(bugprone-suspicious-missing-comma)
  for (const char* a : names) {
    for (const char* b : names) {
      SCOPED_TRACE(std::string(a) + " ~ " + b);
      EXPECT_EQ(MatchesWildcard(a, b), EqualIgnoringCase(a, b));
    }
  }
}

TEST(Wildcard, ManyStarsOnALongNameStayFast) {
  const auto start = std::chrono::steady_clock::now();
  const std::string ascii(20000, 'a');
  EXPECT_FALSE(MatchesWildcard("a*a*a*a*a*a*a*a*a*a*b", ascii));
  EXPECT_TRUE(MatchesWildcard("a*a*a*a*a*a*a*a*a*a*", ascii));
  std::string umlauts;
  for (int i = 0; i < 5000; ++i) umlauts += "ä";
  EXPECT_FALSE(MatchesWildcard("ä*ä*ä*ä*ä*ä*ä*ä*b", umlauts));
  EXPECT_TRUE(MatchesWildcard("Ä*Ä*?", umlauts));
  // Backtracking over every star would take longer than the universe has left.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

}  // namespace
}  // namespace zw
