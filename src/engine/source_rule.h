#pragma once
// The source rules of the radio group "Quelldateien Auswahl", in the order of its
// items (the persisted index is the enumerator's value).
#include <cstdint>

namespace zw {

enum class SourceRule : std::uint8_t {
  Newer,            // "Nur neuere Dateien"
  Older,            // "Nur ältere Dateien"
  Larger,           // "Nur größere Dateien"
  Smaller,          // "Nur kleinere Dateien"
  NoSelection,      // "Keine Selektion"
  Unequal,          // "Ungleich"
  YoungerThanDate,  // "Nur Dateien jünger als..."
  OlderThanDate,    // "Nur Dateien älter als..."
};
inline constexpr int kSourceRuleCount = 8;

}  // namespace zw
