#pragma once
// Qt's own texts (standard dialogs, message box buttons, key names in menus) in the
// user's language; the program's own texts are German in every locale already.
#include <QLocale>

class QTranslator;

namespace zw::ui {

// Installs Qt's translation for locale into the running application and returns it
// (owned by the application); nullptr when none is installed for that language (the
// texts stay English). Call once after the application object exists.
QTranslator* InstallQtTranslations(const QLocale& locale);

// The program is German in every locale: Qt's German texts, and German number and date
// formats in Qt's widgets (file dialogs, calendars), also under LANG=C or en_US.
QTranslator* InstallGermanQt();

}  // namespace zw::ui
