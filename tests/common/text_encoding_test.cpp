#include "common/text_encoding.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <string>

namespace zw {
namespace {

TEST(TextEncoding, ValidatesUtf8Strictly) {
  struct Case {
    std::string bytes;
    bool valid;
  } const cases[] = {
      {"", true},
      {"Zwilling", true},
      {"Größe €", true},
      {"\xF0\x9F\x98\x80", true},  // U+1F600, four bytes
      {"\xEF\xBF\xBF", true},      // U+FFFF
      {"\xF4\x8F\xBF\xBF", true},  // U+10FFFF, the last code point
      {std::string("a\0b", 3), true},
      {"\xC3", false},  // cut off
      {"\xE2\x82", false},
      {"\xC3\x28", false},  // not a continuation byte
      {"\x80", false},      // lone continuation byte
      {"\xFF", false},
      {"\xC0\xAF", false},  // overlong "/"
      {"\xC1\xBF", false},
      {"\xE0\x80\xAF", false},
      {"\xF0\x80\x80\xAF", false},
      {"\xED\xA0\x80", false},      // surrogate U+D800
      {"\xED\xBF\xBF", false},      // surrogate U+DFFF
      {"\xF4\x90\x80\x80", false},  // above U+10FFFF
      {"\xF5\x80\x80\x80", false},
      {"Gr\xF6\xDF"
       "e",
       false},  // Windows-1252
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    EXPECT_EQ(IsValidUtf8(c.bytes), c.valid);
  }
}

// Every byte against the C library's converter; the five bytes the code page leaves
// undefined (which iconv refuses) become the C1 controls of the same value.
TEST(TextEncoding, Windows1252MatchesTheCodePage) {
  iconv_t converter = iconv_open("UTF-8", "WINDOWS-1252");
  // NOLINTNEXTLINE(performance-no-int-to-ptr): iconv_open's documented failure value
  if (converter == reinterpret_cast<iconv_t>(-1)) GTEST_SKIP() << "no WINDOWS-1252 in iconv";
  for (int b = 0; b < 256; ++b) {
    SCOPED_TRACE(b);
    const std::string in(1, static_cast<char>(b));
    const std::string got = Windows1252ToUtf8(in);
    EXPECT_TRUE(IsValidUtf8(got));
    if (b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D) {
      EXPECT_EQ(got, "\xC2" + in);
      continue;
    }
    char input = static_cast<char>(b);
    char output[8];
    char* inPtr = &input;
    char* outPtr = output;
    std::size_t inLeft = 1, outLeft = sizeof output;
    ASSERT_NE(iconv(converter, &inPtr, &inLeft, &outPtr, &outLeft), static_cast<std::size_t>(-1));
    EXPECT_EQ(got, std::string(output, static_cast<std::size_t>(outPtr - output)));
  }
  iconv_close(converter);
  EXPECT_EQ(Windows1252ToUtf8("Gr\xF6\xDF"
                              "e \x80 \x84"
                              "Anf\xFChrung\x93"),
            "Größe € „Anführung“");
}

TEST(TextEncoding, DecodeTextFileTakesUtf8ElseWindows1252) {
  struct Case {
    std::string bytes;
    std::string text;
  } const cases[] = {
      {"[Allgemein]\r\nAnzahl=1\r\n", "[Allgemein]\r\nAnzahl=1\r\n"},
      {"Pfad=/srv/Größe\r\n", "Pfad=/srv/Größe\r\n"},
      {"\xEF\xBB\xBFPfad=ä", "Pfad=ä"},  // byte-order mark removed
      {"\xEF\xBB\xBF", ""},
      {"Pfad=C:\\Gr\xF6\xDF"
       "e",
       "Pfad=C:\\Größe"},
      {"a\xEF\xBB\xBF", "a\xEF\xBB\xBF"},  // a mark inside the text stays
      // One byte that is not UTF-8 makes the whole file Windows-1252.
      {"ä\xFF", "Ã¤ÿ"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    EXPECT_EQ(DecodeTextFile(c.bytes), c.text);
  }
}

// Controls and bytes that are not UTF-8 come out escaped, as valid UTF-8; printable
// text, umlauts included, comes out as it went in.
TEST(TextEncoding, EscapedTextLeavesNoControlCharacterAndNoInvalidByte) {
  struct Case {
    std::string text, escaped, keepingLineEnds;
  } const cases[] = {
      {"Größe/a b.txt", "Größe/a b.txt", "Größe/a b.txt"},
      {"a\nb", "a\\nb", "a\\nb"},
      {"a\r\nGelungen? Ja", "a\\r\\nGelungen? Ja", "a\r\nGelungen? Ja"},
      {"\r\nTitel\r\n", "\\r\\nTitel\\r\\n", "\r\nTitel\r\n"},
      {"t\tx\ry", "t\\tx\\ry", "t\\tx\\ry"},
      {std::string("n\0u\x1B\x7F", 5), "n\\x00u\\x1B\\x7F", "n\\x00u\\x1B\\x7F"},
      // Latin-1 bytes, a cut-off sequence, an overlong form, a surrogate
      {"Gr\xF6\xDF"
       "e",
       "Gr\\xF6\\xDFe", "Gr\\xF6\\xDFe"},
      {"\xE2\x82", "\\xE2\\x82", "\\xE2\\x82"},
      {"\xC0\xAF", "\\xC0\\xAF", "\\xC0\\xAF"},
      {"\xED\xA0\x80", "\\xED\\xA0\\x80", "\\xED\\xA0\\x80"},
      // a C1 control (NEL) is a line break to some readers; U+00A0 is printable
      {"a\xC2\x85"
       "b\xC2\xA0",
       "a\\xC2\\x85"
       "b\xC2\xA0",
       "a\\xC2\\x85"
       "b\xC2\xA0"},
      {"€ \xF0\x9F\x98\x80", "€ \xF0\x9F\x98\x80", "€ \xF0\x9F\x98\x80"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text));
    EXPECT_EQ(EscapedText(c.text), c.escaped);
    EXPECT_EQ(EscapedText(c.text, LineEnds::Keep), c.keepingLineEnds);
    EXPECT_TRUE(IsValidUtf8(EscapedText(c.text)));
    // What needs no escaping is printable ASCII, which escaping leaves alone.
    if (!NeedsEscaping(c.text)) {
      EXPECT_EQ(c.escaped, c.text);
    }
  }
}

}  // namespace
}  // namespace zw
