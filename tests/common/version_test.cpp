#include "common/version.h"

#include <gtest/gtest.h>

namespace zw {
namespace {

TEST(VersionTest, StringAndNumberOfTheParts) {
  const ProgramVersion v{3, 2, 1, 57};
  EXPECT_EQ(VersionString(v), "3.2.1 Build: 57");
  EXPECT_DOUBLE_EQ(VersionNumber(v), 3.02);
  EXPECT_DOUBLE_EQ(VersionNumber({3, 15, 0, 0}), 3.15);
  EXPECT_DOUBLE_EQ(VersionNumber({3, 100, 0, 0}), 4.0);
  EXPECT_EQ(VersionString(ProgramVersion{}), "1.0.0 Build: 0");
}

TEST(VersionTest, InstalledNumberEqualsTheServerNumberOfTheSameDigits) {
  // 1 + 14 / 100.0 differs from 1.14 in the last bit; the check compares exactly.
  for (unsigned major : {0u, 1u, 3u, 17u, 255u}) {
    for (unsigned minor = 0; minor < 100; ++minor) {
      const std::string text =
          std::to_string(major) + ',' + (minor < 10 ? "0" : "") + std::to_string(minor);
      EXPECT_EQ(VersionNumber({major, minor, 0, 0}), ParseServerVersion(text).value()) << text;
    }
  }
  EXPECT_EQ(VersionNumber({3, 10, 0, 0}), ParseServerVersion("3,1").value());
}

TEST(VersionTest, CompiledInVersionIsTheProjectVersion) {
  std::string text = "unchanged";
  ASSERT_TRUE(GetVersionString(text));
  EXPECT_EQ(text, "3.2.1 Build: " ZW_BUILD_NUMBER);
  double number = 0;
  ASSERT_TRUE(GetVersionNumber(number));
  EXPECT_DOUBLE_EQ(number, 3.02);
}

TEST(VersionTest, ParsesOnlyWellFormedVersions) {
  const auto v = ParseProgramVersion("3.2.1", "57");
  ASSERT_TRUE(v);
  EXPECT_EQ(VersionString(*v), "3.2.1 Build: 57");
  for (const auto& [version, build] :
       std::initializer_list<std::pair<const char*, const char*>>{{"3.2", "0"},
                                                                  {"3.2.1.4", "0"},
                                                                  {"3..1", "0"},
                                                                  {"3.2.x", "0"},
                                                                  {"3.2.1", ""},
                                                                  {"70000.0.0", "0"},
                                                                  {"3.2.1", "-1"}}) {
    EXPECT_FALSE(ParseProgramVersion(version, build)) << version << " " << build;
  }
}

TEST(VersionTest, ServerVersionFileIsReadWithTheComma) {
  const std::string kTooLarge(400, '9');
  struct Case {
    const char* body;
    std::optional<double> version;
  };
  const Case cases[] = {
      {"3,02\r\n", 3.02},
      {"3,02\n", 3.02},
      {"3,02", 3.02},
      {"3.02", 3.0},
      {"4", 4.0},
      {"3,", 3.0},
      {",5", 0.5},
      {"3,15abc", 3.15},
      {" 3,02", std::nullopt},
      {"", std::nullopt},
      {",", std::nullopt},
      {"3,0,2", std::nullopt},
      {"v3", std::nullopt},
      {kTooLarge.c_str(), std::nullopt},
  };
  for (const Case& c : cases) {
    const auto read = ParseServerVersion(c.body);
    ASSERT_EQ(read.has_value(), c.version.has_value()) << '"' << c.body << '"';
    if (read) {
      EXPECT_DOUBLE_EQ(*read, *c.version) << c.body;
    }
  }
}

TEST(VersionTest, LanguageIsThePrimaryLanguageOfTheLocale) {
  struct Case {
    const char* locale;
    UserLanguage language;
  };
  const Case cases[] = {
      {"de_DE.UTF-8", UserLanguage::German},
      {"de_AT.UTF-8", UserLanguage::German},
      {"de_CH", UserLanguage::German},
      {"de", UserLanguage::German},
      {"en_GB.UTF-8", UserLanguage::English},
      {"en_US", UserLanguage::English},
      {"fr_FR.UTF-8", UserLanguage::Other},
      {"C", UserLanguage::Other},
      {"C.UTF-8", UserLanguage::Other},
      {"POSIX", UserLanguage::Other},
      {"", UserLanguage::Other},
      {"deu", UserLanguage::Other},
  };
  for (const Case& c : cases) EXPECT_EQ(LanguageOfLocale(c.locale), c.language) << c.locale;
}

}  // namespace
}  // namespace zw
