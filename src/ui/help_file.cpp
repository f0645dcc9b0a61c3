#include "ui/help_file.h"

#include <QDir>
#include <QFileInfo>

namespace zw::ui {

QString HelpFilePath(const QString& programFolder) {
  const QString name = QString::fromLatin1(kHelpFileName);
  // This file lies in src/ui of the source tree; the help page in help/.
  const QString sourceHelp =
      QFileInfo(QStringLiteral(__FILE__)).absolutePath() + QStringLiteral("/../../help");
  const QString candidates[] = {
      programFolder + u'/' + name,
      programFolder + QStringLiteral("/../share/zwilling/") + name,
      sourceHelp + u'/' + name,
  };
  for (const QString& candidate : candidates) {
    const QFileInfo info(candidate);
    if (info.isFile()) return QDir::cleanPath(info.absoluteFilePath());
  }
  return {};
}

QUrl HelpUrl(const QString& helpFile) {
  QUrl url = QUrl::fromLocalFile(helpFile);
  url.setFragment(QString::fromLatin1(kHelpTopicAnchor));
  return url;
}

}  // namespace zw::ui
