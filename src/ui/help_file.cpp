#include "ui/help_file.h"

#include <QDir>
#include <QFileInfo>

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

QUrl HelpUrl(const QString& helpFile) {
  QUrl url = QUrl::fromLocalFile(helpFile);
  url.setFragment(QString::fromLatin1(kHelpTopicAnchor));
  return url;
}

}  // namespace zw::ui
