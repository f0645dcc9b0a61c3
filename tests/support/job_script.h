#pragma once
// A script file of one job that copies every file of source into destination
// (source rule "Keine Selektion", no result window, no parent folder).
#include <string>

namespace zw::test {

std::string SingleJobScript(const std::string& source, const std::string& destination);

}  // namespace zw::test
