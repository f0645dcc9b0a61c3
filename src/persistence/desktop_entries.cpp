#include "persistence/desktop_entries.h"

#include "persistence/desktop_data.h"

namespace zw {

std::string EscapeDesktopValue(std::string_view value) {
  std::string out;
  for (const char c : value) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string QuoteExecArgument(std::string_view path) {
  constexpr std::string_view kReserved = " \t\n\"'\\><~|&;$*?#`()";
  std::string quoted;
  if (path.find_first_of(kReserved) == std::string_view::npos) {
    quoted = path;
  } else {
    quoted = "\"";
    for (const char c : path) {
      if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
      quoted += c;
    }
    quoted += '"';
  }
  std::string out;
  for (const char c : EscapeDesktopValue(quoted)) {
    out += c;
    if (c == '%') out += '%';
  }
  return out;
}

std::string DesktopEntryText(std::string_view programPath, std::string_view workingFolder) {
  std::string text = desktop_data::kDesktopEntryTemplate;
  constexpr std::string_view kExec = "@ZW_EXEC@";
  std::string exec = QuoteExecArgument(programPath) + " %f";
  if (!workingFolder.empty()) exec += "\nPath=" + EscapeDesktopValue(workingFolder);
  const std::size_t at = text.find(kExec);
  if (at != std::string::npos) text.replace(at, kExec.size(), exec);
  return text;
}

std::string MimePackageText() { return desktop_data::kMimePackageXml; }

std::string ProgramIconSvg() { return desktop_data::kProgramIconSvg; }

std::string MenuDirectoryText() {
  return "[Desktop Entry]\nType=Directory\nName=Haselwerk\nIcon=" + std::string(kIconName) + "\n";
}

std::string MenuMergeText() {
  return "<!DOCTYPE Menu PUBLIC \"-//freedesktop//DTD Menu 1.0//EN\"\n"
         "    \"http://www.freedesktop.org/standards/menu-spec/menu-1.0.dtd\">\n"
         "<Menu>\n"
         "    <Name>Applications</Name>\n"
         "    <Menu>\n"
         "        <Name>Haselwerk</Name>\n"
         "        <Directory>" +
         std::string(kMenuDirectoryFile) +
         "</Directory>\n"
         "        <Include>\n"
         "            <Filename>" +
         std::string(kDesktopEntryId) +
         "</Filename>\n"
         "        </Include>\n"
         "    </Menu>\n"
         "</Menu>\n";
}

}  // namespace zw
