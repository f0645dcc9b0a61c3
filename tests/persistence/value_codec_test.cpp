#include "persistence/value_codec.h"

#include <gtest/gtest.h>

#include <optional>

namespace zw {
namespace {

FormatSettings Comma() { return FormatSettings::German(); }
FormatSettings Point() {
  FormatSettings f;
  f.decimalSeparator = '.';
  return f;
}

TEST(ValueCodecTest, Integers) {
  struct Case {
    const char* text;
    std::optional<std::int32_t> value;
  };
  const Case cases[] = {
      {"0", 0},
      {"42", 42},
      {"-1", -1},
      {"+7", 7},
      {"0x1", 1},
      {"0XfF", 255},
      {"0xFFFFFFFF", -1},
      {"0x100000000", std::nullopt},
      {"2147483647", 2147483647},
      {"-2147483648", -2147483647 - 1},
      {"2147483648", std::nullopt},
      {"99999999999999999999", std::nullopt},
      {"", std::nullopt},
      {"ja", std::nullopt},
      {"1.0", std::nullopt},
      {"0x", std::nullopt},
      {"12a", std::nullopt},
      {"-", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(DecodeInt(c.text), c.value) << c.text;
  EXPECT_EQ(EncodeInt(-5), "-5");
}

TEST(ValueCodecTest, BooleansTakeAnyNonZeroInteger) {
  EXPECT_EQ(EncodeBool(true), "1");
  EXPECT_EQ(EncodeBool(false), "0");
  EXPECT_EQ(DecodeBool("0x1"), true);
  EXPECT_EQ(DecodeBool("-3"), true);
  EXPECT_EQ(DecodeBool("0"), false);
  EXPECT_EQ(DecodeBool("ja"), std::nullopt);
  EXPECT_EQ(DecodeBool("true"), std::nullopt);
}

TEST(ValueCodecTest, NumbersUseTheLocaleSeparatorAndTheShortestForm) {
  struct Case {
    double value;
    const char* comma;
  };
  const Case cases[] = {
      {1, "1"},
      {45352.5, "45352,5"},
      {45352.75, "45352,75"},
      {0.1, "0,1"},
      {1.0 / 3, "0,333333333333333"},
      {-2.5, "-2,5"},
      {-0.0, "0"},
      {1e20, "1E+20"},
      {45352.0 + 1.0 / 1440, "45352,0006944444"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EncodeNumber(c.value, Comma()), c.comma) << c.value;
    // What is written reads back to the same text.
    const auto back = DecodeNumber(c.comma, Comma());
    ASSERT_TRUE(back) << c.comma;
    EXPECT_EQ(EncodeNumber(*back, Comma()), c.comma);
  }
  EXPECT_EQ(EncodeNumber(45352.5, Point()), "45352.5");
}

TEST(ValueCodecTest, NumbersThatDoNotParse) {
  // Either separator under either locale: files move between a de_DE desktop and a
  // C-locale cron job.
  EXPECT_EQ(DecodeNumber("1,5", Point()), 1.5);
  EXPECT_EQ(DecodeNumber("1.5", Comma()), 1.5);
  EXPECT_EQ(DecodeNumber("46380,5", Point()), 46380.5);
  EXPECT_EQ(DecodeNumber("3", Point()), 3.0);
  EXPECT_EQ(DecodeNumber("3", Comma()), 3.0);
  EXPECT_EQ(DecodeNumber("1,5", Comma()), 1.5);
  EXPECT_EQ(DecodeNumber("+2,5E1", Comma()), 25.0);
  for (const char* bad :
       {"", "inf", "nan", "1e400", ",", "1,5,5", "1.000,5", "1,000.5", "1e", "0x10", "1 5", "--1"})
    EXPECT_EQ(DecodeNumber(bad, Comma()), std::nullopt) << bad;
}

}  // namespace
}  // namespace zw
