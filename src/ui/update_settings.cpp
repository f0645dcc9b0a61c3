#include "ui/update_settings.h"

#include "common/version.h"

namespace zw::ui {

UpdateSettings DefaultUpdateSettings() {
  UpdateSettings s;
  s.HomepageUrl = QStringLiteral(ZW_HOMEPAGE_URL);
  s.UpdateBaseUrl = QStringLiteral(ZW_UPDATE_BASE_URL);
  s.ContactName = QStringLiteral(ZW_CONTACT_NAME);
  s.ContactAddress = QStringLiteral(ZW_CONTACT_ADDRESS);
  s.UpdateUserAgent = QStringLiteral(ZW_UPDATE_USER_AGENT);
  if (s.UpdateUserAgent.isEmpty()) {
    const std::string_view version = CompiledVersion();
    s.UpdateUserAgent = QStringLiteral("Zwilling/") +
                        QString::fromUtf8(version.data(), qsizetype(version.size())) +
                        QStringLiteral(" (Haselwerk)");
  }
  s.PackageManaged = ZW_DISTRIBUTION_BUILD != 0;
  return s;
}

UpdateSettings& CurrentUpdateSettings() {
  static UpdateSettings settings = DefaultUpdateSettings();
  return settings;
}

}  // namespace zw::ui
