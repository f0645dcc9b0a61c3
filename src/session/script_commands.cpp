#include "session/script_commands.h"

#include <cstdint>
#include <limits>

#include "common/file_io.h"
#include "persistence/ini_file.h"
#include "persistence/script_files.h"
#include "persistence/value_codec.h"

namespace zw {

void Neuescripdatei1Click(Application& app) {
  app.script.Nummer = 0;
  app.script.Scriptname = app.paths.DocumentsFolder + std::string(kWorkingScriptName);
}

std::error_code Jobanhngen1Click(Application& app, FolderTrees& trees) {
  if (app.script.Nummer == std::numeric_limits<std::int32_t>::max())
    return std::make_error_code(std::errc::value_too_large);
  ++app.script.Nummer;
  const std::error_code error =
      Jobschreiben(app.script, app.script.Nummer, app.main, trees.SelectedPath(Side::Source),
                   trees.SelectedPath(Side::Dest), app.format);
  const std::error_code settingsError =
      Saveinfile(app.script.Scriptname, app.script.Nummer, app.settings, app.format);
  return error ? error : settingsError;
}

std::error_code SaveScriptAs(Application& app, const std::string& chosenPath) {
  if (auto error = WriteIniKey(app.script.Scriptname, kScriptGeneralSection, kScriptCountKey,
                               EncodeInt(app.script.Nummer)))
    return error;
  const IniReadResult read = ReadIniBytes(app.script.Scriptname);
  if (read.error) return read.error;
  return WriteFileAtomically(chosenPath, read.bytes);
}

void OpenScript(Application& app, const std::string& chosenPath) {
  Oeffnen(app.script, chosenPath);
}

}  // namespace zw
