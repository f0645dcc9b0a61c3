#pragma once
// Command-line mode: the program was started with a script path. Runs every job of
// the script, saves the run log beside it (extension ".log") and ends the program.
// Exit status: 0 all jobs ran without an input-check failure and without a failed
// file operation, 1 otherwise, 2 the script file cannot be read.
#include <functional>
#include <optional>
#include <string>

#include "common/platform/services/power.h"
#include "engine/run_host.h"
#include "persistence/credential_store.h"
#include "session/application.h"

namespace zw {

inline constexpr int kExitClean = 0;
inline constexpr int kExitFailures = 1;
inline constexpr int kExitScriptUnreadable = 2;

// The answer to "--help" or "-h" (the German usage) and to "--version" as the first
// argument, for standard output; nullopt for anything else, which names a script.
// (A script called "--help" is run as "./--help".)
std::optional<std::string> InformationOptionText(int argc, const char* const* argv);

// The batch of command-line mode, run after the windows' creation steps have
// restored the state (MainWindowFormCreate, SettingsDialogFormCreate): opens the
// script named by app.arguments[0] (relative to the working folder when it has no
// folder), runs it with the "Kein Ergebnisfenster" tick set, puts the tick back,
// applies the backup-count rule and saves the log (none for a script that cannot
// be run: it would hold nothing). closeMainWindow performs the
// main window's closing (MainWindowFormClose) and is called exactly once: right
// after a requested power-off, otherwise at the end. Messages go to host.ShowError.
int RunCommandLineMode(Application& app, RunHost& host, platform::PowerControl& power,
                       const std::function<void()>& closeMainWindow);

// Command-line mode without a display: the whole program run without any window,
// messages on standard error; the network drive is connected at the start (with the
// password from store, which may be null) and removed at the end; a failed
// connection makes the exit status 1. Called by main with a script argument.
int RunHeadlessCommandLine(int argc, char** argv, CredentialStore* store);

}  // namespace zw
