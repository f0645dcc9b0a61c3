#include "ui/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace zw::ui {

QTranslator* InstallQtTranslations(const QLocale& locale) {
  auto* translator = new QTranslator(QCoreApplication::instance());
  // "qt" pulls in qtbase and the other modules' catalogues that are installed.
  if (translator->load(locale, QStringLiteral("qt"), QStringLiteral("_"),
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QCoreApplication::installTranslator(translator);
    return translator;
  }
  delete translator;
  return nullptr;
}

QTranslator* InstallGermanQt() {
  const QLocale german(QLocale::German, QLocale::Germany);
  QLocale::setDefault(german);
  return InstallQtTranslations(german);
}

}  // namespace zw::ui
