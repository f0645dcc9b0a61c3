// The INI reader and writer: what is written reads back equal, and a value set
// reads back as set, whatever its bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "common/text_encoding.h"
#include "persistence/ini_file.h"

namespace {

// The first line of text, at most 64 bytes, cut at a character boundary when the
// text is UTF-8.
std::string FirstLine(std::string_view text) {
  std::string line(text.substr(0, text.find_first_of("\r\n")));
  if (line.size() > 64) {
    std::size_t cut = 64;
    while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
    line.resize(cut);
  }
  return line;
}

// Read back the way a file is loaded.
zw::IniFile Reread(const zw::IniFile& ini) {
  return zw::IniFile::Parse(zw::DecodeTextFile(ini.Serialize()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string text = zw::DecodeTextFile(bytes);
  zw::IniFile ini = zw::IniFile::Parse(text);
  const std::string written = ini.Serialize();
  const zw::IniFile again = Reread(ini);
  if (again.Serialize() != written) std::abort();
  for (const std::string& section : again.SectionNames())
    if (!ini.HasSection(section)) std::abort();

  // Values taken from the input read back unchanged: one decoded, one as raw bytes.
  const std::string value = FirstLine(text);
  const std::string raw = FirstLine(bytes);
  ini.Set("Fuzz", "Wert", value);
  ini.Set("Fuzz", "Roh", raw);
  const zw::IniFile reread = Reread(ini);
  const auto got = reread.Get("Fuzz", "Wert");
  if (!got || *got != value) std::abort();
  const auto gotRaw = reread.Get("Fuzz", "Roh");
  if (!gotRaw || *gotRaw != raw) std::abort();
  return 0;
}
