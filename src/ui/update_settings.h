#pragma once
// The maker's addresses and the update check's transport settings, in one place.
// The build sets the defaults (packagers may give others); tests change the
// settings in use.
#include <QString>

namespace zw::ui {

struct UpdateSettings {
  QString HomepageUrl;      // the maker's homepage
  QString UpdateBaseUrl;    // the download folder, ending in "/"
  QString ContactName;      // display name of ContactAddress
  QString ContactAddress;   // the maker's mail address
  QString UpdateUserAgent;  // User-Agent of the update check's requests
  // Extra trusted certificates (PEM file) besides the system's; empty for none.
  QString CaCertificateFile;
  // A distribution's package: the update check says that the package manager
  // brings new versions, and contacts no server.
  bool PackageManaged = false;
  // A transfer that receives nothing for this long fails.
  int TransferTimeoutMs = 30000;
};

UpdateSettings DefaultUpdateSettings();
// The settings in use, DefaultUpdateSettings() at start.
UpdateSettings& CurrentUpdateSettings();

}  // namespace zw::ui
