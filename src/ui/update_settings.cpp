#include "ui/update_settings.h"

namespace zw::ui {

UpdateSettings DefaultUpdateSettings() {
  UpdateSettings s;
  s.HomepageUrl = QStringLiteral(ZW_HOMEPAGE_URL);
  s.UpdateBaseUrl = QStringLiteral(ZW_UPDATE_BASE_URL);
  s.ContactName = QStringLiteral(ZW_CONTACT_NAME);
  s.ContactAddress = QStringLiteral(ZW_CONTACT_ADDRESS);
  s.UpdateUserAgent = QStringLiteral(ZW_UPDATE_USER_AGENT);
  s.PackageManaged = ZW_DISTRIBUTION_BUILD != 0;
  return s;
}

UpdateSettings& CurrentUpdateSettings() {
  static UpdateSettings settings = DefaultUpdateSettings();
  return settings;
}

}  // namespace zw::ui
