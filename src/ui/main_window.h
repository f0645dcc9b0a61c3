#pragma once
// The main window "Zwilling": the source and the destination folder tree side by
// side, the option controls, the four run buttons, the three-panel status bar and
// the menu. A view of the main window's option model (widget changes write the
// model; LoadFromModel shows what the model holds) and the place where the menu
// commands meet the engine and the persistence layer.
#include <QMainWindow>
#include <QString>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/options.h"
#include "engine/run_host.h"
#include "engine/run_outcome.h"
#include "ui/profiles.h"
#include "ui/run_controller.h"

class QAction;
class QButtonGroup;
class QCheckBox;
class QDateTimeEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace zw {
struct Application;
struct RunContext;
namespace platform {
class PowerControl;
}
}  // namespace zw

namespace zw::ui {

class FolderTree;
class PlaceField;
class Teinstellungsformular;
class Tergebnisform2;

class Tanwendungsfenster : public QMainWindow {
  Q_OBJECT
 public:
  explicit Tanwendungsfenster(Application& app, QWidget* parent = nullptr);

  // The other windows and services, once they exist (start-up order).
  void Attach(Tergebnisform2* results, Teinstellungsformular* settings, RunHost* host,
              platform::PowerControl* power, RunController* runs = nullptr);

  // Model -> widgets: option controls, menu ticks, and the date picker's state.
  void LoadFromModel();
  // The creation steps: state restored from the settings file, captions, panels.
  void FormCreate();
  // The closing steps (saves "Lastval", position and controls, asks a run to stop);
  // done once, however the window is closed.
  void Formclose();
  bool Closed() const { return closed_; }

  // Status bar "Aktion".
  void ResetStatusPanels();
  void SetStatusText(int panel, const QString& text);
  QString StatusText(int panel) const;
  int StatusPanelWidth(int panel) const;
  void SetStatusColor(const QColor& color);
  QColor StatusColor() const;
  void SetPanelColor(int panel, const QColor& color);
  QColor PanelColor(int panel) const;
  void SetProgress(std::uint64_t done, std::uint64_t total);
  QProgressBar* Progress() const { return progress_; }

  // Handlers of the window's own controls.
  void Sourceclick();
  void Destclick();
  void Optionenclick();
  void Fenstertauschenclick();
  void Helpbutclick();
  void Beenden1Click();
  void Editoraufrufen1Click();

  // Run commands.
  void Kopierenbutclick();
  void Testbutclick();
  void Abbrechenbutclick();
  void Rescambutclick();

  // Log commands.
  void Logspeichern1Click();
  void Logzurcksetzen1Click();

  // Script commands.
  void Neuescripdatei1Click();
  void Scripdateispeichern1Click();
  void Srciptdateiffnen1Click();
  void Jobanhngen1Click();
  void Scripdateiausfhren1Click();

  void Einstellungenmnuclick();

  // Profile commands.
  void BackupErsterstellung1Click();
  void BackupAktualisieren1Click();
  void FullSync1Click();
  void NeueDateienanfgen1Click();
  void KopiedesQuellverzeichnisses1Click();

  // A menu tick the user toggles: flips it in the model and shows it.
  void ToggleTick(bool MainWindowOptions::*tick);

  // Extras: shortcuts dialog, info dialog, update check.
  void Verknpfungen1Click();
  void Info1Click();
  void Zeitplan1Click();
  void Neueversionholen1Click();
  // Shows the result window of the last run again.
  void Ergebnisfenster1Click();
  // The versions kept in the chosen destination folder.
  void AlteFassungen1Click();

  // A menu item by its design name ("Kopieren1", "Shutdownmnu", ...).
  QAction* Action(const QString& name) const;

  // The controls, named as in the design.
  QGroupBox* Groupbox1 = nullptr;
  FolderTree* Source = nullptr;
  QGroupBox* Groupbox2 = nullptr;
  FolderTree* Dest = nullptr;
  PlaceField* SourcePlace = nullptr;  // the path fields above the trees
  PlaceField* DestPlace = nullptr;
  QGroupBox* Groupbox3 = nullptr;
  QGroupBox* OptionenBox = nullptr;  // radio group "Quelldateien Auswahl"
  QButtonGroup* Optionen = nullptr;
  QGroupBox* Groupbox4 = nullptr;
  QLineEdit* Filter = nullptr;
  QDateTimeEdit* Dateedit = nullptr;
  QCheckBox* Deletecheck = nullptr;
  QCheckBox* Negatecheck = nullptr;
  QCheckBox* Archivbit = nullptr;
  QGroupBox* AuswahlBox = nullptr;  // radio group "Zieldateien Auswahl"
  QButtonGroup* Auswahl = nullptr;
  QPushButton* kopierenbut = nullptr;
  QPushButton* testbut = nullptr;
  QPushButton* abbrechenbut = nullptr;
  QPushButton* rescambut = nullptr;

 signals:
  // The window was closed: the program ends.
  void closed();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  class TreeRow;
  void BuildControls();
  void PlaceTrees();
  void SizeStatusPanels();
  void FitProgress();
  // Runs a run command; the status bar starts empty and ends saying how it went.
  void StartRunCommand(RunOutcome (*command)(RunContext&));
  // Starts job on the run's thread; ended runs on the window's thread after it.
  void StartOnThread(RunController::Job job, std::function<void()> ended);
  // The commands that wait for the end of a run are unavailable during it.
  void ShowRunning(bool running);
  // An error box with the lines that say what runs could not store for the next run
  // (RunOutcome::NotStoredLines), if there are any.
  void ReportNotStored(const std::vector<std::string>& lines);
  void ShowRunEnd(const RunOutcome& outcome);
  void ApplyProfileClick(Profile profile);
  void ConnectModel();
  // After a run or a batch: the engine may have changed the models.
  void AfterRun();
  void ShowOptionsChanged();
  QString ShortenedCaption(const QString& prefix, const FolderTree* tree) const;

  Application& app_;
  Tergebnisform2* results_ = nullptr;
  Teinstellungsformular* settings_ = nullptr;
  RunHost* host_ = nullptr;
  platform::PowerControl* power_ = nullptr;
  RunController* runs_ = nullptr;

  TreeRow* trees_ = nullptr;
  std::map<QString, QAction*> actions_;
  QLabel* panels_[3] = {};
  QProgressBar* progress_ = nullptr;
  bool loading_ = false;
  bool closed_ = false;
};

}  // namespace zw::ui
