#include "common/error_text.h"

#include <locale.h>
#include <string.h>

#include <cerrno>
#include <utility>

#include "common/platform/file_system.h"

namespace zw {

namespace {

// The common errors of file work, in the C library's German wording.
const char* TableText(int code) {
  static const std::pair<int, const char*> kTexts[] = {
      {ENOENT, "Datei oder Verzeichnis nicht gefunden"},
      {EACCES, "Keine Berechtigung"},
      {EPERM, "Die Operation ist nicht erlaubt"},
      {ENOSPC, "Auf dem Gerät ist kein Speicherplatz mehr verfügbar"},
      {EDQUOT, "Der zugewiesene Plattenplatz (Quota) ist überschritten"},
      {EROFS, "Das Dateisystem ist nur lesbar"},
      {EISDIR, "Ist ein Verzeichnis"},
      {ENOTDIR, "Ist kein Verzeichnis"},
      {EEXIST, "Die Datei existiert bereits"},
      {ENOTEMPTY, "Das Verzeichnis ist nicht leer"},
      {EIO, "Eingabe-/Ausgabefehler"},
      {ENAMETOOLONG, "Der Dateiname ist zu lang"},
      {EBUSY, "Das Gerät oder die Ressource ist belegt"},
      {EFBIG, "Die Datei ist zu groß"},
      {EINVAL, "Das Argument ist ungültig"},
      {ELOOP, "Zu viele Ebenen aus symbolischen Links"},
      {ENOTSUP, "Die Operation wird nicht unterstützt"},
      {ESTALE, "Veraltete Dateizugriffsnummer (file handle)"},
      {ETIMEDOUT, "Die Wartezeit für die Verbindung ist abgelaufen"},
      {ENOMEM, "Nicht genügend Hauptspeicher verfügbar"},
      {EMFILE, "Zu viele offene Dateien"},
  };
  for (const auto& [value, text] : kTexts) {
    if (value == code) return text;
  }
  return nullptr;
}

// The C library's text in German, or empty when its German catalogue (or the German
// locale) is missing and the text would come out English.
std::string LibraryText(int code) {
  static const locale_t german = [] {
    locale_t l = newlocale(LC_ALL_MASK, "de_DE.UTF-8", locale_t{});
    return l ? l : newlocale(LC_ALL_MASK, "de_DE.utf8", locale_t{});
  }();
  static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t{});
  if (!german || !c) return {};
  std::string text = strerror_l(code, german);
  if (text == strerror_l(code, c)) return {};
  return text;
}

}  // namespace

std::string GermanErrorText(const std::error_code& error) {
  if (error.category() == platform::FileSystemCategory()) {
    switch (static_cast<platform::FileSystemError>(error.value())) {
      case platform::FileSystemError::SourceChanged:
        return "Die Quelldatei wurde während des Kopierens geändert";
      case platform::FileSystemError::MovedCopyGone:
        return "Die Kopie der bewegten Datei ist nicht mehr im Ziel";
    }
    return "Unbekannter Dateisystemfehler " + std::to_string(error.value());
  }
  if (error.category() != std::generic_category() && error.category() != std::system_category())
    return error.message();
  if (std::string text = LibraryText(error.value()); !text.empty()) return text;
  if (const char* text = TableText(error.value())) return text;
  return "Fehlercode " + std::to_string(error.value());
}

}  // namespace zw
