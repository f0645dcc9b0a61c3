// The script loader on any bytes: opening a script and loading each of its jobs
// must not crash, hang or grow without bound.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "common/file_io.h"
#include "engine/options.h"
#include "engine/quiet_host.h"
#include "persistence/script_files.h"
#include "session/application.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // One folder for the whole fuzzing run, in TMPDIR, removed at exit.
  static const std::string path = [] {
    const char* tmp = std::getenv("TMPDIR");
    static std::string dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/zwilling-fuzz-XXXXXX";
    if (!mkdtemp(dir.data())) std::abort();
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(dir, ignored);
    });
    return dir + "/job.zwjob";
  }();
  if (zw::WriteFileAtomically(path, std::string_view(reinterpret_cast<const char*>(data), size)))
    return 0;
  zw::ScriptSession script;
  zw::Oeffnen(script, path);
  zw::MainWindowOptions main;
  zw::SettingsOptions settings;
  zw::QuietHost trees;
  const zw::FormatSettings format;
  for (std::int32_t n : zw::ExistingJobNumbers(script.Scriptname, script.Nummer)) {
    zw::Joblesen(script, n, main, trees, true, format);
    zw::Readfromfile(script.Scriptname, n, settings, format);
  }
  return 0;
}
