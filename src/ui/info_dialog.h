#pragma once
// The info dialog "Info über Zwilling": version with build number, the date of the
// program file, the homepage; buttons that open the homepage and a new mail, and
// the update check, which fetches the server's version file, asks, downloads the
// archive and stores it where the user chooses. German or English texts, by the
// user's language. F1 opens the help page at the dialog's topic.
#include <QDialog>
#include <QString>

#include "common/format_settings.h"

class QLabel;
class QPushButton;
class QStatusBar;

namespace zw::ui {

// One of the two text sets.
struct InfoTexts {
  QString datePrefix, captionPrefix, question, saveFilter, progress, openerFailure, instructions,
      connectionProblem, noUpdate;
  QString newVersionButton, homepageButton, mailButton;
  // The update check of a distribution's package.
  QString packageManaged;
  // No program on the desktop opened the homepage (%1) or a mail to the address (%1).
  QString homepageFailure, mailFailure;
};
const InfoTexts& GermanInfoTexts();
const InfoTexts& EnglishInfoTexts();

// A number in fixed notation with two decimals and the locale's separator.
QString FixedText(double value, const FormatSettings& format);

class Tinfodialog : public QDialog {
  Q_OBJECT
 public:
  Tinfodialog(const FormatSettings& format, QWidget* parent = nullptr);

  QString Version;
  QString Zipname;
  QString Homepage;
  QString Mailadresse;

  const InfoTexts& Texts() const { return *texts_; }

  void FormShow();
  void Okbutclick();
  void Getnewversionclick();
  void Homepagebutclick();
  void Emailbutclick();
  void HttpWork(qint64 count);

  QLabel* Copyrightlabel = nullptr;
  QLabel* Homepagelabel = nullptr;
  QLabel* Datumlabel = nullptr;
  QLabel* Versionlabel = nullptr;
  QStatusBar* Statusbar = nullptr;
  QPushButton* Okbut = nullptr;
  QPushButton* Getnewversion = nullptr;
  QPushButton* Homepagebut = nullptr;
  QPushButton* Emailbut = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void FormCreate();
  // Step 2 of the check: the server's version, 1.0 when anything fails.
  double ServerVersion();
  // Steps 6 to 10, after the user said Yes; false on a connection or write failure.
  bool DownloadUpdate(double installed, double server);
  QString Formatted(const QString& text, double installed, double server) const;

  FormatSettings format_;
  const InfoTexts* texts_ = nullptr;
  qint64 Filelen = 0;
};

// The main window's commands "&Info" (the dialog, modal) and "Neue &Version holen"
// (the update check without showing the dialog).
void Info1Click(QWidget* owner, const FormatSettings& format);
void Neueversionholen1Click(QWidget* owner, const FormatSettings& format);

}  // namespace zw::ui
