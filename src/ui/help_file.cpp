#include "ui/help_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include "ui/ui_hooks.h"

namespace zw::ui {

QString HelpFilePath(const QString& programFolder) {
  const QString name = QString::fromLatin1(kHelpFileName);
  const QString candidates[] = {
      programFolder + u'/' + name,
      programFolder + QStringLiteral("/../share/zwilling/") + name,
  };
  for (const QString& candidate : candidates) {
    const QFileInfo info(candidate);
    if (info.isFile()) return QDir::cleanPath(info.absoluteFilePath());
  }
  return {};
}

QUrl HelpUrl(const QString& helpFile, const char* anchor) {
  QUrl url = QUrl::fromLocalFile(helpFile);
  url.setFragment(QString::fromLatin1(anchor));
  return url;
}

void ShowHelp(QWidget* owner, const char* anchor) {
  const QString help = HelpFilePath(QCoreApplication::applicationDirPath());
  if (help.isEmpty()) {
    ShowMessage(owner, MessageKind::Error,
                QStringLiteral("Die Hilfedatei %1 wurde nicht gefunden.")
                    .arg(QString::fromLatin1(kHelpFileName)));
    return;
  }
  if (!Hooks().openUrl(HelpUrl(help, anchor))) {
    ShowMessage(owner, MessageKind::Error,
                QStringLiteral("Die Hilfedatei %1 konnte nicht geöffnet werden: kein Browser oder "
                               "Hilfeprogramm gefunden.")
                    .arg(help));
  }
}

}  // namespace zw::ui
