// The main window's run commands: Kopieren, Test and the script's jobs run on their
// own thread (RunController); the window stays usable and shows how the run ends.
#include <QAction>
#include <QPushButton>
#include <QStringList>
#include <memory>

#include "engine/run_driver.h"
#include "session/application.h"
#include "session/batch.h"
#include "ui/main_window.h"
#include "ui/result_window.h"
#include "ui/run_controller.h"
#include "ui/settings_dialog.h"
#include "ui/ui_hooks.h"

namespace zw::ui {

namespace {

// The commands that change the script, the log, the state a run hands back or the
// kept versions: they wait until the run has ended.
const char* const kIdleCommands[] = {
    "Neuescripdatei1",     "Scripdateispeichern1", "Srciptdateiffnen1", "Jobanhngen1",
    "Scripdateiausfhren1", "Logspeichern1",        "Logzurcksetzen1",   "AlteFassungen1",
};

}  // namespace

void Tanwendungsfenster::Kopierenbutclick() { StartRunCommand(zw::Kopierenbutclick); }

void Tanwendungsfenster::Testbutclick() { StartRunCommand(zw::Testbutclick); }

void Tanwendungsfenster::StartRunCommand(RunOutcome (*command)(RunContext&)) {
  // A command that arrives while a run is going on is ignored; the running one's
  // texts stay.
  if (!runs_ || runs_->Busy()) return;
  // What the previous run left in the status bar is not this run's.
  ResetStatusPanels();
  auto outcome = std::make_shared<RunOutcome>();
  StartOnThread(
      [command, outcome](Application& app, RunHost& host) {
        RunContext ctx = app.MakeRunContext(host);
        *outcome = command(ctx);
      },
      [this, outcome] {
        if (results_) results_->SetKeptVersions(outcome->keptVersions, app_.fs);
        ShowRunEnd(*outcome);
        AfterRun();
      });
}

void Tanwendungsfenster::StartOnThread(RunController::Job job, std::function<void()> ended) {
  ShowRunning(true);
  runs_->Start(std::move(job), [this, ended = std::move(ended)](const std::string& error) {
    ShowRunning(false);
    // An unexpected error ended only this command.
    if (!error.empty()) {
      ShowMessage(this, MessageKind::Error,
                  QStringLiteral("Unerwarteter Fehler: %1").arg(QString::fromUtf8(error)));
    }
    ended();
  });
}

void Tanwendungsfenster::ShowRunning(bool running) {
  for (const char* name : kIdleCommands) {
    if (QAction* action = Action(QString::fromLatin1(name))) action->setEnabled(!running);
  }
}

void Tanwendungsfenster::ReportNotStored(const std::vector<std::string>& lines) {
  QStringList shown;
  for (const std::string& line : lines) shown << QString::fromStdString(line);
  if (!shown.isEmpty()) ShowMessage(this, MessageKind::Error, shown.join(QLatin1Char('\n')));
}

void Tanwendungsfenster::ShowRunEnd(const RunOutcome& outcome) {
  const QString title = windowTitle();
  const bool stillWorking = title != QStringLiteral("Zwilling : Aktion beendet.");
  switch (outcome.end) {
    case RunEnd::Ignored:
      return;
    case RunEnd::Refused:
      // The input check said no: nothing is being searched for.
      setWindowTitle(QStringLiteral("Zwilling"));
      SetProgress(0, 0);
      return;
    case RunEnd::Aborted:
      if (stillWorking) setWindowTitle(QStringLiteral("Zwilling : Aktion abgebrochen."));
      // The counts so far stay beside the word.
      if (!StatusText(0).contains(QStringLiteral("abgebrochen"))) {
        const QString sofar = StatusText(0);
        SetStatusText(0, sofar.isEmpty() ? QStringLiteral("Abgebrochen")
                                         : QStringLiteral("Abgebrochen, ") + sofar);
      }
      SetProgress(0, 0);
      if (results_) results_->setWindowTitle(QStringLiteral("Zwilling : abgebrochen"));
      return;
    case RunEnd::Completed:
      break;
  }
  ReportNotStored(outcome.NotStoredLines());
  if (outcome.fehler == 0) return;
  // Failures come first, in the colour of a failed row: a run in which every file
  // failed must not read like one that copied them.
  const std::uint32_t skipped = outcome.total - outcome.copied;
  const QString notice = QString::fromStdString(outcome.statusNotice);
  SetStatusText(0, QStringLiteral("%1 Fehler").arg(outcome.fehler));
  SetStatusText(
      1, QStringLiteral("%1 Dateien kopiert, %2 übersprungen").arg(outcome.copied).arg(skipped));
  SetStatusText(
      2, notice.isEmpty() ? QStringLiteral("%1 Dateien gelöscht").arg(outcome.deleted) : notice);
  const Rgb failed = RgbOf(RowColor::RowFailed);
  SetPanelColor(0, QColor(failed.r, failed.g, failed.b));
  if (results_) {
    results_->setWindowTitle(QStringLiteral("Zwilling : %1 Fehler! %2 kopiert, %3 übersprungen, "
                                            "%4 gelöscht")
                                 .arg(outcome.fehler)
                                 .arg(outcome.copied)
                                 .arg(skipped)
                                 .arg(outcome.deleted));
  }
}

// Abbrechen and Rescan also work during a run; their context holds no state
// database, which the run has.
void Tanwendungsfenster::Abbrechenbutclick() {
  if (runs_) runs_->Abort();
  RunContext ctx(app_.state, app_.log, *host_, app_.fs);
  zw::Abbrechenbutclick(ctx);
}

void Tanwendungsfenster::Rescambutclick() {
  RunContext ctx(app_.state, app_.log, *host_, app_.fs);
  zw::Rescambutclick(ctx);
}

void Tanwendungsfenster::AfterRun() {
  // The input check may have filled in the filter or a radio selection, and the
  // closing steps hand the advanced backup number to the settings dialog.
  LoadFromModel();
  if (settings_) settings_->LoadFromModel();
}

void Tanwendungsfenster::Scripdateiausfhren1Click() {
  if (!runs_ || runs_->Busy()) return;
  auto batch = std::make_shared<BatchResult>();
  StartOnThread(
      [this, batch](Application& app, RunHost& host) {
        *batch = zw::Scripdateiausfhren1Click(app, host, *power_);
      },
      [this, batch] {
        AfterRun();
        if (batch->shutdownRequested) {
          close();
          return;
        }
        ReportNotStored(batch->notStored);
      });
}

}  // namespace zw::ui
