#pragma once
// Field-by-field changes between two states of an option model, by its table of
// persisted keys: a run on its own thread works on copies of the window's models and
// takes only what changed on the other side, so that neither side's own changes are
// lost.
#include "engine/options.h"

namespace zw {

// Sets every persisted field of into that differs between before and after to its
// value in after.
void CopyChangedOptions(const MainWindowOptions& before, const MainWindowOptions& after,
                        MainWindowOptions& into);
void CopyChangedOptions(const SettingsOptions& before, const SettingsOptions& after,
                        SettingsOptions& into);

}  // namespace zw
