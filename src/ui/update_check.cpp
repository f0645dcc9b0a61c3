// The update check of the info dialog: the server's version file, the question,
// the download of the archive, storing and opening it.
#include <QCoreApplication>
#include <QFileInfo>
#include <QUrl>
#include <optional>

#include "common/file_io.h"
#include "common/version.h"
#include "persistence/settings_paths.h"
#include "ui/desktop_opener.h"
#include "ui/http_client.h"
#include "ui/info_dialog.h"
#include "ui/ui_hooks.h"
#include "ui/update_settings.h"

namespace zw::ui {

namespace {

// The failure value of the server's version.
constexpr double kNoServerVersion = 1.0;
// A second check started from a progress step while one runs does nothing.
bool checkRunning = false;
// The last ServerVersion read no version: the 1,00 it gave is no server's answer.
bool versionUnknown = false;

QString ChangeExtension(const QString& path, const char* ext) {
  return QString::fromStdString(ChangeFileExt(path.toStdString(), ext));
}

}  // namespace

double Tinfodialog::ServerVersion() {
  const UpdateSettings& settings = CurrentUpdateSettings();
  HttpClient http(settings);
  http.onProgress = [this](qint64 count) { HttpWork(count); };
  const QUrl url(settings.UpdateBaseUrl + ChangeExtension(Zipname, ".ver"));
  versionUnknown = true;
  const HttpResult head = http.Head(url);
  if (!head.ok) return kNoServerVersion;
  Filelen = head.contentLength;
  const HttpResult get = http.Get(url);
  if (!get.ok) return kNoServerVersion;
  const std::optional<double> version = ParseServerVersion(get.body.toStdString());
  versionUnknown = !version;
  return version.value_or(kNoServerVersion);
}

void Tinfodialog::Getnewversionclick() {
  if (checkRunning) return;
  if (CurrentUpdateSettings().PackageManaged) {
    ShowMessage(this, MessageKind::Information, texts_->packageManaged);
    return;
  }
  checkRunning = true;
  struct Done {
    ~Done() { checkRunning = false; }
  } done;
  // Started from the menu the dialog itself is not shown: the boxes belong to the
  // main window then, not to a corner of the screen.
  QWidget* boxParent = isVisible() || !parentWidget() ? this : parentWidget();
  const double server = ServerVersion();
  // Without a version from the server there is nothing to offer.
  if (versionUnknown) {
    ShowMessage(boxParent, MessageKind::Information,
                QStringLiteral("Die Version auf dem Server konnte nicht ermittelt werden."));
    return;
  }
  double installed = 0;
  if (!GetVersionNumber(installed)) return;
  if (installed == server) {
    ShowMessage(boxParent, MessageKind::Information, texts_->noUpdate);
    return;
  }
  if (!AskYesNo(boxParent, Formatted(texts_->question, installed, server))) return;
  if (!DownloadUpdate(installed, server))
    ShowMessage(boxParent, MessageKind::Information, texts_->connectionProblem);
}

bool Tinfodialog::DownloadUpdate(double installed, double server) {
  const UpdateSettings& settings = CurrentUpdateSettings();
  HttpClient http(settings);
  http.onProgress = [this](qint64 count) { HttpWork(count); };
  const QUrl url(settings.UpdateBaseUrl + Zipname);
  const HttpResult head = http.Head(url);
  if (!head.ok) return false;
  Filelen = head.contentLength;
  const HttpResult get = http.Get(url);
  if (!get.ok) return false;

  const QString program = QCoreApplication::applicationFilePath();
  FileDialogRequest request;
  request.save = true;
  request.filter = texts_->saveFilter;
  request.defaultSuffix = QStringLiteral("zip");
  request.initialPath = ChangeExtension(program, ".zip");
  const QString chosen = Hooks().fileDialog(this, request);
  if (chosen.isEmpty()) return true;
  // Through a temporary file renamed into place: a failed write leaves no partial
  // archive and an existing file of that name intact.
  const QString target = ChangeExtension(chosen, ".zip");
  if (WriteFileAtomically(target.toStdString(),
                          std::string_view(get.body.constData(), get.body.size()))) {
    return false;
  }
  if (!OpenWithDesktop(target)) ShowMessage(this, MessageKind::Information, texts_->openerFailure);
  ShowMessage(this, MessageKind::Information, Formatted(texts_->instructions, installed, server));
  return true;
}

}  // namespace zw::ui
