#pragma once
// The program's help page: a German HTML file installed with the program.
#include <QString>
#include <QUrl>

namespace zw::ui {

inline constexpr const char* kHelpFileName = "zwilling-hilfe.html";
// The anchor of the help topic the program opens (the main window's topic 100).
inline constexpr const char* kHelpTopicAnchor = "thema-100";

// The help file: beside the program, then in ../share/zwilling, then in the source
// tree's help folder (for a program started from its build folder). Empty when none
// of them exists.
QString HelpFilePath(const QString& programFolder);
// The URL that opens the help file at the main window's topic.
QUrl HelpUrl(const QString& helpFile);

}  // namespace zw::ui
