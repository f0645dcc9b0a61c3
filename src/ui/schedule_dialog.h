#pragma once
// "Zeitplan…": schedules the current script file (daily or weekly at a time, and/or
// when the destination's drive is connected), lists the schedules this program made
// with their next run, and removes them. Without a user manager it says so and
// writes nothing.
#include <QDialog>
#include <string>

#include "persistence/schedules.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTimeEdit;
class QTreeWidget;

namespace zw::ui {

class Tzeitplandialog : public QDialog {
  Q_OBJECT

 public:
  Tzeitplandialog(std::string script, Schedules& schedules, QWidget* parent = nullptr);

  // Writes the chosen schedule of the script.
  void Einrichtenclick();
  // Removes the selected schedule.
  void Entfernenclick();
  // Reads the list again.
  void Refresh();

  QLabel* Skriptlabel;
  QCheckBox* Zeitbox;
  QComboBox* Periodebox;
  QComboBox* Tagbox;
  QTimeEdit* Zeitedit;
  QCheckBox* Laufwerkbox;
  QPushButton* Einrichtenbut;
  QTreeWidget* Liste;
  QPushButton* Entfernenbut;
  QLabel* Meldung;
  QPushButton* Schliessenbut;

 private:
  void ShowOutcome(const ScheduleOutcome& outcome);
  void EnableControls();

  std::string script_;
  Schedules& schedules_;
  bool managerAnswers_ = false;
};

// The menu command for the current script, with the system's user manager.
void Zeitplan1Click(QWidget* owner, const std::string& script);

}  // namespace zw::ui
