#pragma once
// INI files, our own small reader and writer: existing libraries drop or re-key
// lines without "=" and re-lay blank lines, and this format must carry both along.
//
// Whole-file access (IniFile) reads a file into memory, changes values there and
// writes it all back: untouched sections, keys and other lines keep their content
// and order, a new section goes to the end, a new key to the end of its section,
// and one blank line follows every section. Single-key access (ReadIniKey,
// WriteIniKey) reads one key, or rewrites the one line of one key and leaves every
// other byte of the file as it was. Section and key names compare without regard
// to case; blanks around names and values are stripped; blank lines and lines
// starting with ";" hold no keys. Files are written UTF-8 with CR LF and read with
// LF or CR LF, UTF-8 or else Windows-1252. Any byte string is kept: a value holding a
// control character or bytes that are not UTF-8 is written as "%!" and the value
// with those bytes, "%" and blanks as "%XX", and read back as it was.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace zw {

// Larger files are refused as unreadable rather than read into memory.
inline constexpr std::size_t kMaxIniFileSize = 64u << 20;

// How one read of a file went: a missing file reads as empty, which is no failure.
struct IniReadResult {
  std::error_code error;  // set when the file exists but could not be read
  bool exists = false;
  std::string bytes;  // the raw content as read (empty when missing or failed)
};
IniReadResult ReadIniBytes(const std::string& path);

class IniFile {
 public:
  // Parses text that is already UTF-8 (see DecodeTextFile).
  static IniFile Parse(std::string_view text);
  // Reads and parses a file. A missing file gives an empty IniFile and no error;
  // any other read failure gives an empty IniFile and the error.
  static IniFile Load(const std::string& path, std::error_code* error = nullptr);

  // The file's text: UTF-8, CR LF line ends, a blank line after every section.
  std::string Serialize() const;
  // Writes Serialize() atomically (a temporary file renamed over path).
  std::error_code Save(const std::string& path) const;

  bool HasSection(std::string_view section) const;
  // Section names in file order, as spelled in the file.
  std::vector<std::string> SectionNames() const;
  // The value of the first matching key of the first matching section. A value in
  // double quotes loses them (Set quotes a value whose blanks would be stripped).
  std::optional<std::string> Get(std::string_view section, std::string_view key) const;
  // Sets the value in place, or appends the key (and the section when new). A value
  // that holds a line break cannot be stored on one line and is stored empty, so that
  // neither a truncated text nor injected keys are read back; so is a value that is
  // not UTF-8, which would make the whole file read as Windows-1252.
  void Set(std::string_view section, std::string_view key, std::string_view value);
  // Removes every matching key of the section; true when one was there.
  bool Remove(std::string_view section, std::string_view key);

 private:
  struct Line {
    std::string text;  // the line as it will be written (without line end)
    std::string key;   // stripped key; empty for lines that hold no key
  };
  struct Section {
    std::string name;  // as spelled in the file; empty for lines before any section
    bool header = true;
    std::vector<Line> lines;
  };
  Section* Find(std::string_view section);
  const Section* Find(std::string_view section) const;

  std::vector<Section> sections_;
};

// Single-key access. A missing file, section or key reads as nullopt; so does a file
// that cannot be read.
std::optional<std::string> ReadIniKey(const std::string& path, std::string_view section,
                                      std::string_view key);
// Writes one key in place (a new key at the end of its section, a new section at the
// end of the file); every other line stays byte for byte. A file that cannot be
// read is left alone and the error returned.
std::error_code WriteIniKey(const std::string& path, std::string_view section, std::string_view key,
                            std::string_view value);

}  // namespace zw
