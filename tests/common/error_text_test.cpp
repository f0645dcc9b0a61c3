#include "common/error_text.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <future>

#include "common/platform/file_system.h"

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

// The platform's own errors have English messages; the log says them in German.
TEST(GermanErrorText, FileSystemErrorsOfThePlatformReadAsGerman) {
  using platform::FileSystemError;
  EXPECT_EQ(GermanErrorText(FileSystemError::SourceChanged),
            "Die Quelldatei wurde während des Kopierens geändert");
  EXPECT_EQ(GermanErrorText(FileSystemError::MovedCopyGone),
            "Die Kopie der bewegten Datei ist nicht mehr im Ziel");
  EXPECT_EQ(GermanErrorText(make_error_code(static_cast<FileSystemError>(77))),
            "Unbekannter Dateisystemfehler 77");
}

}  // namespace
}  // namespace zw
