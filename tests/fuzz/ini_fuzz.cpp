// The INI reader and writer: what is written reads back equal, and a value set
// reads back as set.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "common/text_encoding.h"
#include "persistence/ini_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text = zw::DecodeTextFile(std::string_view(reinterpret_cast<const char*>(data), size));
  zw::IniFile ini = zw::IniFile::Parse(text);
  const std::string written = ini.Serialize();
  zw::IniFile again = zw::IniFile::Parse(written);
  if (again.Serialize() != written) std::abort();
  for (const std::string& section : again.SectionNames())
    if (!ini.HasSection(section)) std::abort();

  // A plain key with a value taken from the input reads back unchanged.
  std::string value = text.substr(0, text.find_first_of("\r\n"));
  if (value.size() > 64) value.resize(64);
  ini.Set("Fuzz", "Wert", value);
  zw::IniFile reread = zw::IniFile::Parse(ini.Serialize());
  const auto got = reread.Get("Fuzz", "Wert");
  if (!got || *got != value) std::abort();
  return 0;
}
