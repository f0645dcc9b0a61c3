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

}  // namespace
}  // namespace zw
