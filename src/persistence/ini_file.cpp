#include "persistence/ini_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "common/case_fold.h"
#include "common/file_io.h"
#include "common/text_encoding.h"

namespace zw {

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

// Blanks as the format strips them: spaces, tabs and other control characters.
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// What one line of an INI file holds.
struct LineInfo {
  enum Kind { Empty, Comment, Header, Key, Other } kind = Empty;
  std::string_view name;   // section name or key, stripped
  std::string_view value;  // stripped value of a key line
};

// Byte order marks at the start of a line: the file's own, or those of files joined
// into one, which would otherwise hide the header or key behind them.
std::string_view WithoutByteOrderMarks(std::string_view line) {
  while (line.starts_with(kBom)) line.remove_prefix(kBom.size());
  return line;
}

LineInfo Classify(std::string_view line) {
  LineInfo info;
  const std::string_view t = Trim(WithoutByteOrderMarks(line));
  if (t.empty()) return info;
  if (t.front() == ';') {
    info.kind = LineInfo::Comment;
  } else if (t.size() >= 2 && t.front() == '[' && t.back() == ']') {
    info.kind = LineInfo::Header;
    info.name = Trim(t.substr(1, t.size() - 2));
  } else if (const auto eq = t.find('=');
             eq != std::string_view::npos && !Trim(t.substr(0, eq)).empty()) {
    info.kind = LineInfo::Key;
    info.name = Trim(t.substr(0, eq));
    info.value = Trim(t.substr(eq + 1));
  } else {
    info.kind = LineInfo::Other;
  }
  return info;
}

std::string Unquote(std::string_view value) {
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
    value = value.substr(1, value.size() - 2);
  return std::string(value);
}

// A value that one line cannot hold as it is starts with this mark and has its
// awkward bytes written as "%XX"; every other value is written byte for byte.
constexpr std::string_view kEscapedMark = "%!";

// Whether value must be escaped: a line break or another control character cannot
// stay on its line, bytes that are not UTF-8 (a folder name from an old archive)
// would make the reader take the whole file for Windows-1252, and a value that
// starts with the mark would read as escaped.
bool NeedsValueEscape(std::string_view value) {
  if (value.starts_with(kEscapedMark) || !IsValidUtf8(value)) return true;
  return std::any_of(value.begin(), value.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

std::string EscapeValue(std::string_view value) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out(kEscapedMark);
  for (std::size_t i = 0; i < value.size();) {
    const auto c = static_cast<unsigned char>(value[i]);
    const std::size_t length = c < 0x80 ? 1 : Utf8SequenceLength(value, i);
    if (length > 1) {
      out.append(value, i, length);
      i += length;
      continue;
    }
    // Blanks too, so that the reader strips none at either end.
    if (length == 0 || c <= 0x20 || c == '%' || c == 0x7F) {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    } else {
      out += static_cast<char>(c);
    }
    ++i;
  }
  return out;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The value as written undone: an escaped one decoded, any other as it stands. A "%"
// not followed by two hexadecimal digits stands for itself.
std::string DecodeValue(std::string value) {
  if (!std::string_view(value).starts_with(kEscapedMark)) return value;
  std::string out;
  for (std::size_t i = kEscapedMark.size(); i < value.size(); ++i) {
    if (value[i] == '%' && i + 2 < value.size() && HexDigit(value[i + 1]) >= 0 &&
        HexDigit(value[i + 2]) >= 0) {
      out += static_cast<char>(HexDigit(value[i + 1]) * 16 + HexDigit(value[i + 2]));
      i += 2;
    } else {
      out += value[i];
    }
  }
  return out;
}

// The value as it goes into a line: escaped where it must be (NeedsValueEscape), and a
// value whose blanks the reader would strip (or that looks quoted) is quoted.
std::string EncodeValue(std::string_view value) {
  if (value.empty()) return {};
  if (NeedsValueEscape(value)) return EscapeValue(value);
  const bool quoted = value.size() >= 2 && value.front() == '"' && value.back() == '"';
  if (IsBlank(value.front()) || IsBlank(value.back()) || quoted)
    return "\"" + std::string(value) + "\"";
  return std::string(value);
}

std::string KeyLine(std::string_view key, std::string_view value) {
  std::string line(key);
  line += '=';
  line += EncodeValue(value);
  return line;
}

// Calls visit(begin, end, next) for every line of text: [begin, end) is the line
// without its line end, next the start of the following line.
template <typename Visit>
void ForEachLine(std::string_view text, Visit visit) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t nl = text.find('\n', pos);
    const std::size_t next = nl == std::string_view::npos ? text.size() : nl + 1;
    std::size_t end = nl == std::string_view::npos ? text.size() : nl;
    if (end > pos && text[end - 1] == '\r') --end;
    visit(pos, end, next);
    pos = next;
  }
}

}  // namespace

IniReadResult ReadIniBytes(const std::string& path) {
  IniReadResult result;
  // Non-blocking so that a FIFO in the file's place cannot hang the open.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    if (errno != ENOENT && errno != ENOTDIR) {
      result.exists = true;
      result.error = std::error_code(errno, std::generic_category());
    }
    return result;
  }
  result.exists = true;
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    result.error = std::error_code(errno, std::generic_category());
  } else if (S_ISDIR(st.st_mode)) {
    result.error = std::make_error_code(std::errc::is_a_directory);
  } else if (!S_ISREG(st.st_mode)) {
    result.error = std::make_error_code(std::errc::invalid_argument);
  } else if (static_cast<std::uint64_t>(st.st_size) > kMaxIniFileSize) {
    result.error = std::make_error_code(std::errc::file_too_large);
  } else {
    result.bytes.resize(static_cast<std::size_t>(st.st_size));
    std::size_t done = 0;
    for (;;) {
      // The file may have grown since fstat; read on up to the limit.
      if (done == result.bytes.size()) {
        if (done >= kMaxIniFileSize) {
          char probe;
          const ssize_t n = ::read(fd, &probe, 1);
          if (n > 0) result.error = std::make_error_code(std::errc::file_too_large);
          break;
        }
        result.bytes.resize(std::min(kMaxIniFileSize, done + 65536));
      }
      const ssize_t n = ::read(fd, result.bytes.data() + done, result.bytes.size() - done);
      if (n < 0) {
        if (errno == EINTR) continue;
        result.error = std::error_code(errno, std::generic_category());
        break;
      }
      if (n == 0) break;
      done += static_cast<std::size_t>(n);
    }
    result.bytes.resize(done);
  }
  ::close(fd);
  if (result.error) result.bytes.clear();
  return result;
}

IniFile IniFile::Parse(std::string_view text) {
  IniFile ini;
  ForEachLine(text, [&](std::size_t begin, std::size_t end, std::size_t) {
    const std::string_view line = WithoutByteOrderMarks(text.substr(begin, end - begin));
    const LineInfo info = Classify(line);
    switch (info.kind) {
      case LineInfo::Empty:
        return;  // the writer lays out blank lines itself
      case LineInfo::Header:
        ini.sections_.push_back(Section{std::string(info.name), true, {}});
        return;
      default:
        if (ini.sections_.empty()) ini.sections_.push_back(Section{{}, false, {}});
        ini.sections_.back().lines.push_back(Line{std::string(line), info.kind == LineInfo::Key
                                                                         ? std::string(info.name)
                                                                         : std::string()});
    }
  });
  return ini;
}

IniFile IniFile::Load(const std::string& path, std::error_code* error) {
  IniReadResult read = ReadIniBytes(path);
  if (error) *error = read.error;
  return Parse(DecodeTextFile(read.bytes));
}

std::string IniFile::Serialize() const {
  std::string out;
  for (const Section& s : sections_) {
    if (s.header) {
      out += '[';
      out += s.name;
      out += "]\r\n";
    }
    for (const Line& l : s.lines) {
      out += l.text;
      out += "\r\n";
    }
    out += "\r\n";
  }
  return out;
}

std::error_code IniFile::Save(const std::string& path) const {
  return WriteFileAtomically(path, Serialize());
}

const IniFile::Section* IniFile::Find(std::string_view section) const {
  for (const Section& s : sections_)
    if (s.header && EqualIgnoringCase(s.name, section)) return &s;
  return nullptr;
}

IniFile::Section* IniFile::Find(std::string_view section) {
  return const_cast<Section*>(static_cast<const IniFile*>(this)->Find(section));
}

bool IniFile::HasSection(std::string_view section) const { return Find(section) != nullptr; }

std::vector<std::string> IniFile::SectionNames() const {
  std::vector<std::string> names;
  for (const Section& s : sections_)
    if (s.header) names.push_back(s.name);
  return names;
}

std::optional<std::string> IniFile::Get(std::string_view section, std::string_view key) const {
  const Section* s = Find(section);
  if (!s) return std::nullopt;
  for (const Line& l : s->lines)
    if (!l.key.empty() && EqualIgnoringCase(l.key, key))
      return DecodeValue(Unquote(Classify(l.text).value));
  return std::nullopt;
}

void IniFile::Set(std::string_view section, std::string_view key, std::string_view value) {
  Section* s = Find(section);
  if (!s) {
    sections_.push_back(Section{std::string(section), true, {}});
    s = &sections_.back();
  }
  for (Line& l : s->lines) {
    if (!l.key.empty() && EqualIgnoringCase(l.key, key)) {
      l.text = KeyLine(key, value);
      l.key = std::string(key);
      return;
    }
  }
  s->lines.push_back(Line{KeyLine(key, value), std::string(key)});
}

bool IniFile::Remove(std::string_view section, std::string_view key) {
  Section* s = Find(section);
  if (!s) return false;
  const auto before = s->lines.size();
  std::erase_if(s->lines,
                [&](const Line& l) { return !l.key.empty() && EqualIgnoringCase(l.key, key); });
  return s->lines.size() != before;
}

std::optional<std::string> ReadIniKey(const std::string& path, std::string_view section,
                                      std::string_view key) {
  IniReadResult read = ReadIniBytes(path);
  if (read.error || !read.exists) return std::nullopt;
  return IniFile::Parse(DecodeTextFile(read.bytes)).Get(section, key);
}

std::error_code WriteIniKey(const std::string& path, std::string_view section, std::string_view key,
                            std::string_view value) {
  IniReadResult read = ReadIniBytes(path);
  if (read.error) return read.error;
  // Edited in place as UTF-8; a Windows-1252 file is converted first so that the
  // file never mixes two encodings.
  std::string text = IsValidUtf8(read.bytes) ? std::move(read.bytes) : DecodeTextFile(read.bytes);
  const std::size_t bodyStart = std::string_view(text).starts_with(kBom) ? kBom.size() : 0;

  bool inSection = false, sectionFound = false;
  std::size_t keyBegin = 0, keyEnd = 0;  // the key's line, when found
  bool keyFound = false;
  std::size_t insertAt = 0;  // after the section's last non-blank line
  bool insertNeedsBreak = false;
  const std::string_view body = std::string_view(text).substr(bodyStart);
  ForEachLine(body, [&](std::size_t begin, std::size_t end, std::size_t next) {
    if (keyFound) return;
    const LineInfo info = Classify(body.substr(begin, end - begin));
    if (info.kind == LineInfo::Header) {
      if (sectionFound && inSection) {
        inSection = false;
        return;
      }
      if (!sectionFound && EqualIgnoringCase(info.name, section)) {
        sectionFound = inSection = true;
        insertAt = next;
        insertNeedsBreak = next == end;
      }
      return;
    }
    if (!inSection || info.kind == LineInfo::Empty) return;
    if (info.kind == LineInfo::Key && EqualIgnoringCase(info.name, key)) {
      keyFound = true;
      keyBegin = begin;
      keyEnd = end;
      return;
    }
    insertAt = next;
    insertNeedsBreak = next == end;
  });

  const std::string line = KeyLine(key, value);
  if (keyFound) {
    text.replace(bodyStart + keyBegin, keyEnd - keyBegin, line);
  } else if (sectionFound) {
    text.insert(bodyStart + insertAt, (insertNeedsBreak ? "\r\n" : "") + line + "\r\n");
  } else {
    if (!text.empty() && text.back() != '\n') text += "\r\n";
    text += '[';
    text += section;
    text += "]\r\n";
    text += line;
    text += "\r\n";
  }
  return WriteFileAtomically(path, text);
}

}  // namespace zw
