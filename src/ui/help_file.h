#pragma once
// The program's help page: a German HTML file installed with the program.
#include <QString>
#include <QUrl>

namespace zw::ui {

inline constexpr const char* kHelpFileName = "zwilling-hilfe.html";
// The anchor of the help topic the program opens (the main window's topic 100).
inline constexpr const char* kHelpTopicAnchor = "thema-100";

// The help file: beside the program (the build folder holds a copy), then in
// ../share/zwilling. Empty when neither exists.
QString HelpFilePath(const QString& programFolder);
// The URL that opens the help file at the main window's topic.
QUrl HelpUrl(const QString& helpFile);

}  // namespace zw::ui
