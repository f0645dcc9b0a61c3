#pragma once
// The main window's script commands on the program's state: a new script, a job
// appended, the script saved under the path the save dialog returned or opened from
// the one the open dialog returned. The files themselves: persistence/script_files.h.
#include <string>
#include <system_error>

#include "engine/folder_trees.h"
#include "session/application.h"

namespace zw {

// New script: no jobs, the working file in the documents folder (the file is not
// touched).
void Neuescripdatei1Click(Application& app);
// Append job: the current options as job Nummer + 1 of the current script.
std::error_code Jobanhngen1Click(Application& app, FolderTrees& trees);
// Save script, after the save dialog returned chosenPath: writes "Anzahl" into the
// current script, then copies it to chosenPath (replacing a file there). The
// current script stays the working file.
std::error_code SaveScriptAs(Application& app, const std::string& chosenPath);
// Open script, after the open dialog returned chosenPath.
void OpenScript(Application& app, const std::string& chosenPath);

}  // namespace zw
