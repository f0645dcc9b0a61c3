#pragma once
// The persisted fields of the network dialog. The password is never written to any
// file: saving removes an old "passwort" key, loading still takes it from an older
// settings file that holds one (so it can be moved into the credential store).
#include <span>
#include <string>
#include <string_view>

#include "engine/options.h"

namespace zw {

struct NetworkOptions {
  std::string Buchstabe = "Z";
  std::string Netzwerklaufwerk = "\\\\Server\\Verzeichnis";
  std::string Benutzername = "Benutzername";  // this text means: no user configured
  std::string Passwort;                       // not persisted
};

// "buchstabe", "netzwerklaufwerk", "benutzername", in design order.
std::span<const OptionKey<NetworkOptions>> NetworkKeys();
inline constexpr std::string_view kPasswordKey = "passwort";

}  // namespace zw
