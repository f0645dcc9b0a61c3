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
      {"Größe.TXT", "grösse.txt", true},        // sharp s folds to ss
      {"Größe.txt", "Gro\xCC\x88\xC3\x9F" "e.txt", true},  // decomposed o + umlaut
      {"ÄRGER", "ärger", true},
      {"a.txt", "a.txt ", false},
      {"abc", "abd", false},
      {"\xFF" "ABC", "\xFF" "abc", true},      // invalid UTF-8 folds ASCII letters only
      {"\xFF" "Ä", "\xFF" "ä", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " ~ " + c.b);
    EXPECT_EQ(EqualIgnoringCase(c.a, c.b), c.equal);
    EXPECT_EQ(FoldCase(c.a) == FoldCase(c.b), c.equal);
    if (c.equal) {
      EXPECT_EQ(FoldedHash(c.a), FoldedHash(c.b));
    }
  }
}

}  // namespace
}  // namespace zw
