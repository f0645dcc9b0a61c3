#pragma once
// The program's help page: a German HTML file installed with the program, opened at
// the topic of the window that asks for help.
#include <QString>
#include <QUrl>

class QWidget;

namespace zw::ui {

inline constexpr const char* kHelpFileName = "zwilling-hilfe.html";
// The anchors of the help topics: the main window's topic 100, the info dialog's 32000.
inline constexpr const char* kHelpTopicAnchor = "thema-100";
inline constexpr const char* kInfoHelpTopicAnchor = "thema-32000";

// The help file: beside the program (the build folder holds a copy), then in
// ../share/zwilling. Empty when neither exists.
QString HelpFilePath(const QString& programFolder);
// The URL that opens the help file at a topic.
QUrl HelpUrl(const QString& helpFile, const char* anchor = kHelpTopicAnchor);
// Opens the help page at a topic through the desktop; a missing page or no program
// that opens it is reported in a message box on the owner.
void ShowHelp(QWidget* owner, const char* anchor);

}  // namespace zw::ui
