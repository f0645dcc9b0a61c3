#include "common/case_fold.h"

#include <gtest/gtest.h>

namespace zw {
namespace {

struct FoldCaseCase {
  const char* a;
  const char* b;
  bool equal;
};

TEST(CaseFold, ComparesTheWayAUserExpects) {
  const FoldCaseCase cases[] = {
      {"Bericht.DOC", "bericht.doc", true},
      {"Größe.TXT", "grösse.txt", true},  // sharp s folds to ss
      {"Größe.txt",
       "Gro\xCC\x88\xC3\x9F"
       "e.txt",
       true},  // decomposed o + umlaut
      {"ÄRGER", "ärger", true},
      {"a.txt", "a.txt ", false},
      {"abc", "abd", false},
      {"\xFF"
       "ABC",
       "\xFF"
       "abc",
       true},  // invalid UTF-8 folds ASCII letters only
      {"\xFF"
       "Ä",
       "\xFF"
       "ä",
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " ~ " + c.b);
    EXPECT_EQ(EqualIgnoringCase(c.a, c.b), c.equal);
    EXPECT_EQ(FoldCase(c.a) == FoldCase(c.b), c.equal);
  }
}

// File names as case-insensitive file systems compare them: letter by letter, no
// full folding, no normalisation.
TEST(CaseFold, SimpleFoldingComparesNamesLetterByLetter) {
  const FoldCaseCase cases[] = {
      {"Bericht.DOC", "bericht.doc", true},
      {"GRÖßE.txt", "größe.txt", true},
      {"ÄRGER", "ärger", true},
      {"ΣΊΣΥΦΟΣ", "σίσυφος", true},
      {"straße.txt", "strasse.txt", false},    // no full folding
      {"caf\xC3\xA9", "cafe\xCC\x81", false},  // NFC and NFD stay apart
      {"Größe.TXT", "grösse.txt", false},
      {"a.txt", "a.txt ", false},
      {"\xFF"
       "ABC",
       "\xFF"
       "abc",
       true},  // invalid UTF-8 folds ASCII letters only
      {"\xFF"
       "Ä",
       "\xFF"
       "ä",
       false},
      {"\xFF", "\xFF\xFF", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " ~ " + c.b);
    EXPECT_EQ(EqualSimpleFold(c.a, c.b), c.equal);
    EXPECT_EQ(EqualSimpleFold(c.b, c.a), c.equal);
    if (c.equal) {
      EXPECT_EQ(SimpleFoldedHash(c.a), SimpleFoldedHash(c.b));
    }
    EXPECT_EQ(ExactHash(c.a) == ExactHash(c.b), std::string_view(c.a) == c.b);
  }
}

}  // namespace
}  // namespace zw
