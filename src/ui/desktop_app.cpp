#include "ui/desktop_app.h"

#include <QApplication>

#include "common/platform/file_system.h"
#include "common/platform/network_drive.h"
#include "common/platform/notifications.h"
#include "common/platform/power.h"
#include "persistence/application.h"
#include "persistence/settings_paths.h"
#include "ui/desktop_session.h"
#include "ui/keychain_store.h"
#include "ui/main_window.h"
#include "ui/qt_translations.h"

namespace zw::ui {

int RunDesktop(int argc, char** argv) {
  QApplication qapp(argc, argv);  // takes its own options out of argv
  QApplication::setApplicationName(QString::fromUtf8(
      kApplicationTitle.data(), static_cast<qsizetype>(kApplicationTitle.size())));
  InstallQtTranslations(QLocale::system());
  // The program ends when the main window closes, whatever else is still open.
  QApplication::setQuitOnLastWindowClosed(false);

  Application app(platform::RealFileSystem());
  app.notifier = &platform::SessionBusNotifier();
  app.paths = InitialSettingsPaths();
  app.format = FormatSettings::FromCurrentLocale();
  for (int i = 1; i < argc; ++i) app.arguments.emplace_back(argv[i]);

  KeychainStore keychain;
  DesktopSession session(app, platform::SystemPowerControl(), platform::SystemNetworkDrive(),
                         &keychain);
  if (app.CommandLineMode()) return session.RunCommandLine();
  QObject::connect(&session.Main(), &Tanwendungsfenster::closed, &qapp, &QCoreApplication::quit);
  session.Show();
  return QApplication::exec();
}

}  // namespace zw::ui
