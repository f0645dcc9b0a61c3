#include "common/strings.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace zw {
namespace {

TEST(Strings, LastCharAndEndsWithCharRefuseAnEmptyString) {
  EXPECT_EQ(LastChar("X:\\Daten"), 'n');
  EXPECT_TRUE(EndsWithChar("/srv/daten/", '/'));
  EXPECT_FALSE(EndsWithChar("/srv/daten", '/'));
  for (auto call : {+[] { LastChar(""); }, +[] { EndsWithChar("", '/'); }}) {
    try {
      call();
      ADD_FAILURE() << "no exception";
    } catch (const std::out_of_range& error) {
      EXPECT_STREQ(error.what(), "String ist leer");
    }
  }
}

TEST(Strings, IncludeTrailingChar) {
  struct Case {
    const char* text;
    char c;
    const char* expected;
  } const cases[] = {
      {"", '\\', "\\"},
      {"X:\\Daten\\", '\\', "X:\\Daten\\"},
      {"X:\\Daten", '\\', "X:\\Daten\\"},
      {"/srv/daten", '/', "/srv/daten/"},
      {"/", '/', "/"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(IncludeTrailingChar(c.text, c.c), c.expected);
  }
}

TEST(Strings, LastPosIsOneBasedAndFindsTheLastOccurrence) {
  struct Case {
    const char* sub;
    const char* text;
    int expected;
  } const cases[] = {
      {"\\", "X:\\Daten\\Fotos", 9},
      {"\\", "X:", 0},
      {"\\", "X:\\Daten\\", 9},  // occurrence ending at the end of the string
      {"tos", "X:\\Daten\\Fotos", 12},
      {"aa", "aaaa", 3},  // overlapping occurrences: the last one
      {"abc", "abc", 1},
      {"abcd", "abc", 0},  // longer than the string
      {"", "abc", 0},
      {"x", "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.sub) + " in " + c.text);
    EXPECT_EQ(LastPos(c.sub, c.text), c.expected);
  }
}

TEST(Strings, HasControlCharacter) {
  struct Row {
    std::string_view text;
    bool control;
  };
  static constexpr Row kRows[] = {
      {"/home/anna/Fotos", false},
      {std::string_view("/a\0b", 4), true},
      {"/a\tb", true},
      {"/a\x7f"
       "b",
       true},
      {"/a\xC2\x80z", true},                  // U+0080
      {"/a\xC2\x85z", true},                  // U+0085, next line
      {"/a\xC2\x9Fz", true},                  // U+009F
      {"/a\xC2\xA0z", false},                 // U+00A0, no-break space
      {"/Gr\303\274\303\237e", false},        // "Grüße": 9F as a continuation byte
      {"/\xE2\x82\xAC/\xC3\x84rger", false},  // "€", "Ä": 82, 84 as continuation bytes
      {"/\xF0\x9F\x93\x81", false},           // a folder emoji: 9F and 93 continue it
      {"/Preis \x80 \x85", false},            // Windows-1252 "€" and "…"
      {"/\xC2\x80 \xC4", false},              // not UTF-8 as a whole: read as Windows-1252
  };
  for (const Row& row : kRows)
    EXPECT_EQ(HasControlCharacter(row.text), row.control) << testing::PrintToString(row.text);
}

}  // namespace
}  // namespace zw
