#pragma once
// The desktop services the file association and the shortcuts need beyond writing
// files: the freedesktop database tools, setting the default application of a
// MIME type (GIO, which keeps the other entries of mimeapps.list intact) and the trust mark
// of a desktop file. Tests replace them or run the real ones on private folders.
#include <string>
#include <vector>

namespace zw::platform {

class DesktopTools {
 public:
  virtual ~DesktopTools() = default;
  // Runs argv[0] (looked up on PATH) with the arguments as given, never through a
  // shell, output discarded; its exit status, -1 when it could not be run.
  virtual int Run(const std::vector<std::string>& argv) = 0;
  // The desktop ID of the application that opens files of the type, as the desktop
  // chooses it (the lists of defaults, else any entry for the type); empty: none.
  virtual std::string DefaultApplication(const std::string& mimeType) = 0;
  // Names the entry in both sections of the user's mimeapps.list.
  virtual bool SetDefaultApplication(const std::string& mimeType, const std::string& desktopId) = 0;
  // Marks a desktop file as trusted where a session bus offers the metadata store;
  // does nothing otherwise.
  virtual void MarkTrusted(const std::string& path) = 0;
};

DesktopTools& SystemDesktopTools();

}  // namespace zw::platform
