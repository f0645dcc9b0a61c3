#pragma once
// An operating-system error in German words for the user ("Keine Berechtigung"),
// whatever the process's locale: cron runs in the C locale, and a code number tells
// the user nothing.
#include <string>
#include <system_error>

namespace zw {

// The C library's German text when its German catalogue is installed, else the
// German text of the common file errors, else "Fehlercode N". The platform's own
// file-system errors have German texts too; errors of other categories give their
// own message.
std::string GermanErrorText(const std::error_code& error);

}  // namespace zw
