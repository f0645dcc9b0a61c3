#pragma once
// The texts of the freedesktop files that register the program: its desktop entry,
// the MIME package of the job scripts, and the "Haselwerk" program-menu folder.
#include <string>
#include <string_view>

namespace zw {

inline constexpr std::string_view kJobMimeType = "application/x-zwilling-job";
// A flat reverse-DNS ID, the AppStream component's and the application's desktop
// file name: an entry in a subfolder gets an ID that some clients (xdg-mime)
// resolve to the wrong file.
inline constexpr std::string_view kDesktopEntryId = "de.haselwerk.zwilling.desktop";
inline constexpr std::string_view kIconName = "haselwerk-zwilling";
inline constexpr std::string_view kMenuDirectoryFile = "haselwerk-programme.directory";
inline constexpr std::string_view kMenuMergeFile = "haselwerk-programme.menu";
inline constexpr std::string_view kMimePackageFile = "zwilling.xml";

// A path as one argument of an Exec key: as it is when it holds none of the
// characters the desktop entry rules reserve, else in double quotes with the
// quote, the backquote, the dollar sign and the backslash escaped by a backslash;
// then escaped once more as a string value (backslashes doubled, line breaks as
// \n), and % doubled, so that every client hands the program exactly this path.
// (Quotes around a plain path make the generic xdg-open fail. GIO still refuses
// an entry whose program path holds a %: it looks for the program before it
// undoubles.)
std::string QuoteExecArgument(std::string_view path);
// A string value of a desktop entry (backslash, line break, tab, carriage return).
std::string EscapeDesktopValue(std::string_view value);

// The program's application entry: Exec is the program path and %f. A
// non-empty workingFolder adds Path= (the desktop icon starts in the program's
// folder).
std::string DesktopEntryText(std::string_view programPath, std::string_view workingFolder = {});
// The shared-mime-info package: *.zwjob is application/x-zwilling-job.
std::string MimePackageText();
std::string ProgramIconSvg();
// The menu folder "Haselwerk": its directory entry and the merge file that puts
// the application entry into it, as xdg-desktop-menu writes them for a user.
std::string MenuDirectoryText();
std::string MenuMergeText();

}  // namespace zw
