#pragma once
// The program's version as the build compiles it in (major.minor.release and the
// build number), the two forms the info dialog and the update check show, the
// reading of the update server's version file, and the user's language.
#include <optional>
#include <string>
#include <string_view>

namespace zw {

struct ProgramVersion {
  unsigned major = 1, minor = 0, release = 0, build = 0;
};

// Parses "3.2.1" and "57"; nullopt when either is not made of decimal parts that
// fit 16 bits each (the parts a version resource holds).
std::optional<ProgramVersion> ParseProgramVersion(std::string_view version, std::string_view build);

// "3.2.1 Build: 57".
std::string VersionString(const ProgramVersion& version);
// major + minor / 100: 3.2 gives 3.02, 3.100 gives 4.0; equal to
// ParseServerVersion of the same number written with a comma.
double VersionNumber(const ProgramVersion& version);

// The version text the build compiled in ("3.2.1"), as it was given.
std::string_view CompiledVersion();

// The running program's version; false (text or number unchanged) when the
// compiled-in version cannot be read.
bool GetVersionString(std::string& text);
bool GetVersionNumber(double& number);

// The server's version file: the longest leading run of digits and commas, read
// with the comma as decimal separator ("3,02\n" is 3.02, "3.02" is 3). nullopt
// when the run is empty or no number ("", " 3,02", "3,0,2").
std::optional<double> ParseServerVersion(std::string_view body);

enum class UserLanguage { German, English, Other };

// The primary language of a locale name: "de_AT.UTF-8" German, "en_GB" English,
// "fr_FR", "C", "POSIX" and "" Other.
UserLanguage LanguageOfLocale(std::string_view locale);
// The user's language: the first non-empty of LC_ALL, LC_MESSAGES and LANG.
UserLanguage GetUserLanguage();

}  // namespace zw
