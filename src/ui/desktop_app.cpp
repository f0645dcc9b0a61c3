#include "ui/desktop_app.h"

#include <QApplication>
#include <QIcon>

#include "common/platform/file_system.h"
#include "common/platform/services/network_drive.h"
#include "common/platform/services/notifications.h"
#include "common/platform/services/power.h"
#include "persistence/desktop_entries.h"
#include "persistence/settings_paths.h"
#include "session/application.h"
#include "ui/desktop_session.h"
#include "ui/keychain_store.h"
#include "ui/main_window.h"
#include "ui/qt_translations.h"

namespace zw::ui {

void SetApplicationIdentity() {
  const auto text = [](std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
  };
  QApplication::setApplicationName(text(kApplicationTitle));
  std::string_view id = kDesktopEntryId;
  id.remove_suffix(std::string_view(".desktop").size());
  QGuiApplication::setDesktopFileName(text(id));
  QIcon builtIn;
  for (const int size : {16, 32, 48, 64, 128, 256}) {
    builtIn.addFile(QStringLiteral(":/icons/%1/").arg(size) + text(kIconName) +
                    QStringLiteral(".png"));
  }
  QApplication::setWindowIcon(QIcon::fromTheme(text(kIconName), builtIn));
}

int RunDesktop(int argc, char** argv) {
  QApplication qapp(argc, argv);  // takes its own options out of argv
  SetApplicationIdentity();
  InstallGermanQt();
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
