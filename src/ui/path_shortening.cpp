#include "ui/path_shortening.h"

#include <QFontMetrics>
#include <QStringList>

namespace zw::ui {

QString ShortenPath(const QString& path, int maxWidth,
                    const std::function<int(const QString&)>& measure) {
  if (measure(path) <= maxWidth) return path;
  // A trailing separator belongs to the last name, so "/a/b/" keeps "b/".
  const bool trailing = path.size() > 1 && path.endsWith(u'/');
  QStringList parts = (trailing ? path.chopped(1) : path).split(u'/');
  if (trailing) parts.last() += u'/';
  // The empty first part of an absolute path is the root, not a folder name.
  const qsizetype firstFolder = (!parts.isEmpty() && parts.first().isEmpty()) ? 1 : 0;
  const qsizetype nameIndex = parts.size() - 1;
  if (nameIndex <= firstFolder) return path;  // nothing but a name

  QString candidate;
  for (qsizetype dropped = firstFolder + 1; dropped <= nameIndex; ++dropped) {
    candidate = QStringLiteral("...");
    for (qsizetype i = dropped; i <= nameIndex; ++i) candidate += u'/' + parts[i];
    if (measure(candidate) <= maxWidth) return candidate;
  }
  return candidate;  // ".../name": the name stays whole even when it does not fit
}

QString ShortenPath(const QString& path, int maxWidth, const QFontMetrics& metrics) {
  return ShortenPath(path, maxWidth,
                     [&metrics](const QString& text) { return metrics.horizontalAdvance(text); });
}

}  // namespace zw::ui
