#include "ui/desktop_opener.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>

namespace zw::ui {

namespace {
constexpr int kWaitMs = 5000;
}

bool OpenWithDesktop(const QString& target) {
  // Owned by the application: when xdg-open outlives the wait it keeps running and
  // frees itself when done.
  auto* process = new QProcess(QCoreApplication::instance());
  process->setProgram(QStringLiteral("xdg-open"));
  process->setArguments({target});
  process->setStandardInputFile(QProcess::nullDevice());
  process->setStandardOutputFile(QProcess::nullDevice());
  process->setStandardErrorFile(QProcess::nullDevice());
  QEventLoop loop;
  bool done = false;
  bool ok = false;
  QObject::connect(process, &QProcess::finished, &loop, [&](int code, QProcess::ExitStatus status) {
    done = true;
    ok = status == QProcess::NormalExit && code == 0;
    loop.quit();
  });
  QObject::connect(process, &QProcess::errorOccurred, &loop, [&](QProcess::ProcessError error) {
    if (error != QProcess::FailedToStart) return;
    done = true;
    loop.quit();
  });
  QTimer::singleShot(kWaitMs, &loop, &QEventLoop::quit);
  process->start();
  if (!done) loop.exec();
  if (!done) {
    QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
    return true;
  }
  process->deleteLater();
  return ok;
}

}  // namespace zw::ui
