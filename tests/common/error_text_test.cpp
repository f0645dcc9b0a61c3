#include "common/error_text.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <future>

namespace zw {
namespace {

TEST(GermanErrorText, FileErrorsReadAsGermanWordsInAnyLocale) {
  // Whether or not the C library's German catalogue is installed, the common ones
  // read the same.
  const struct {
    int code;
    const char* text;
  } cases[] = {
      {ENOENT, "Datei oder Verzeichnis nicht gefunden"},
      {EACCES, "Keine Berechtigung"},
      {ENOSPC, "Auf dem Gerät ist kein Speicherplatz mehr verfügbar"},
      {EROFS, "Das Dateisystem ist nur lesbar"},
      {EISDIR, "Ist ein Verzeichnis"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GermanErrorText(std::error_code(c.code, std::generic_category())), c.text) << c.code;
    EXPECT_EQ(GermanErrorText(std::error_code(c.code, std::system_category())), c.text) << c.code;
  }
}

TEST(GermanErrorText, UnknownCodesAndOtherCategories) {
  const std::string unknown = GermanErrorText(std::error_code(9999, std::generic_category()));
  EXPECT_FALSE(unknown.empty());
  EXPECT_EQ(unknown.find("Unknown"), std::string::npos) << unknown;
  const std::error_code other = std::make_error_code(std::future_errc::no_state);
  EXPECT_EQ(GermanErrorText(other), other.message());
}

}  // namespace
}  // namespace zw
