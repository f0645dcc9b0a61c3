#include "support/job_script.h"

namespace zw::test {

std::string SingleJobScript(const std::string& source, const std::string& destination) {
  return "[Check]\r\nWroteSuccesful=1\r\n\r\n[Optionen1]\r\nSektionVorhanden=1\r\nfilter=*.*"
         "\r\noptionen=4\r\n"
         "auswahl=0\r\nKeinErgebnisfenster1=1\r\nSource=" +
         source + "\r\nDestination=" + destination +
         "\r\n\r\n[Einstellungen1]\r\nSektionVorhanden=1\r\nuebergeordneterorder=0\r\n\r\n"
         "[Allgemein]\r\nAnzahl=1\r\n";
}

}  // namespace zw::test
