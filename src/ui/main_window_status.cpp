// The main window's status bar "Aktion": three panels and the progress bar of the
// copy pass in the first.
#include <QLabel>
#include <QProgressBar>
#include <algorithm>

#include "ui/main_window.h"

namespace zw::ui {

void Tanwendungsfenster::ResetStatusPanels() {
  for (QLabel* panel : panels_) panel->clear();
  SizeStatusPanels();
}

void Tanwendungsfenster::SizeStatusPanels() {
  for (QLabel* panel : panels_) panel->parentWidget()->setFixedWidth(width() / 3);
  FitProgress();
}

void Tanwendungsfenster::SetStatusText(int panel, const QString& text) {
  if (panel < 0 || panel >= 3) return;
  panels_[panel]->setText(text);
  if (panel == 0) FitProgress();
}

void Tanwendungsfenster::FitProgress() {
  // The bar takes what the text of panel 0 leaves, so that it never covers the text.
  constexpr int kBarWidth = 110, kMinBarWidth = 24, kPadding = 24;
  const int room = panels_[0]->parentWidget()->width() - kPadding -
                   panels_[0]->fontMetrics().horizontalAdvance(panels_[0]->text());
  progress_->setFixedWidth(std::clamp(room, kMinBarWidth, kBarWidth));
}

QString Tanwendungsfenster::StatusText(int panel) const { return panels_[panel]->text(); }

int Tanwendungsfenster::StatusPanelWidth(int panel) const {
  return panels_[panel]->parentWidget()->width();
}

void Tanwendungsfenster::SetStatusColor(const QColor& color) {
  for (int i = 0; i < 3; ++i) SetPanelColor(i, color);
}

void Tanwendungsfenster::SetPanelColor(int panel, const QColor& color) {
  QPalette p = panels_[panel]->palette();
  p.setColor(QPalette::WindowText, color);
  panels_[panel]->setPalette(p);
}

QColor Tanwendungsfenster::PanelColor(int panel) const {
  return panels_[panel]->palette().color(QPalette::WindowText);
}

QColor Tanwendungsfenster::StatusColor() const {
  return panels_[0]->palette().color(QPalette::WindowText);
}

void Tanwendungsfenster::SetProgress(std::uint64_t done, std::uint64_t total) {
  if (total == 0) {
    progress_->hide();
    return;
  }
  progress_->setValue(static_cast<int>(std::min<std::uint64_t>(done, total) * 1000 / total));
  progress_->setToolTip(QStringLiteral("%1 von %2").arg(done).arg(total));
  progress_->show();
}

}  // namespace zw::ui
