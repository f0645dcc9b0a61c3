#pragma once
// The settings dialog "Einstellungen": the global options of a run that the main
// window does not show. A view of the settings model; every change of a control
// goes to the model at once, and LoadFromModel shows what the model holds. There is
// no cancel: every close (OK, close box, Escape) reports closed() for saving.
#include <QDialog>
#include <QPoint>
#include <functional>
#include <optional>

#include "engine/options.h"

class QCheckBox;
class QDoubleSpinBox;
class QPushButton;
class QSpinBox;

namespace zw::ui {

class Teinstellungsformular : public QDialog {
  Q_OBJECT
 public:
  Teinstellungsformular(SettingsOptions& settings, MainWindowOptions& main,
                        QWidget* parent = nullptr);

  // Model -> controls.
  void LoadFromModel();

  // Called by the presets after they changed the main window's options.
  std::function<void()> mainOptionsChanged;

  // Handlers.
  void Dailybackupclick();
  void ZyklischbutClick();
  void Anzahlbackupschange();
  void Laufendenummerexit();

  // The controls, named as in the design.
  QCheckBox* Archvbit = nullptr;
  QCheckBox* Shortformat = nullptr;
  QPushButton* Okbut = nullptr;
  QCheckBox* Delquelle = nullptr;
  QCheckBox* Delziel = nullptr;
  QCheckBox* Bigdelete = nullptr;
  QCheckBox* Versionen = nullptr;
  QSpinBox* Versionentage = nullptr;
  QDoubleSpinBox* Maxminutes = nullptr;
  QCheckBox* ReadOnly = nullptr;
  QCheckBox* System = nullptr;
  QCheckBox* Hidden = nullptr;
  QCheckBox* Overwritero = nullptr;
  QCheckBox* Createdatefolder = nullptr;
  QPushButton* Dailybackup = nullptr;
  QCheckBox* Uebergeordneterorder = nullptr;
  QSpinBox* Anzahlbackups = nullptr;
  QSpinBox* Laufendenummer = nullptr;
  QPushButton* Zyklischbut = nullptr;

 signals:
  // The dialog was closed, by whatever means.
  void closed();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  QCheckBox* Bind(QCheckBox* box, bool SettingsOptions::*field);

  SettingsOptions& settings_;
  MainWindowOptions& main_;
  bool loading_ = false;
  std::optional<QPoint> lastPosition_;  // where it was when last closed
};

}  // namespace zw::ui
