// The texts of a network drive: the share's URI, the user's domain, the letter's link name.
#include <cctype>
#include <vector>

#include "common/platform/services/network_drive.h"
#include "common/strings.h"

namespace zw::platform {

namespace {

// Percent-encodes everything but the characters a URI path segment may carry as they are.
std::string EscapeSegment(std::string_view segment) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : segment) {
    // Bytes of UTF-8 names are escaped too: GIO expects an ASCII URI.
    if (c < 0x80 && (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~')) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

// A server as "name" or "name:port"; nothing that could change the URI's meaning.
bool ValidServer(std::string_view server) {
  if (server.empty()) return false;
  const auto colon = server.find(':');
  const std::string_view host = server.substr(0, colon);
  if (host.empty()) return false;
  for (unsigned char c : host)
    if (!(std::isalnum(c) || c == '-' || c == '.' || c == '_')) return false;
  if (colon == std::string_view::npos) return true;
  const std::string_view port = server.substr(colon + 1);
  if (port.empty() || port.size() > 5) return false;
  for (unsigned char c : port)
    if (!std::isdigit(c)) return false;
  return true;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  return true;
}

}  // namespace

std::optional<std::string> ShareUri(std::string_view remote) {
  if (remote.empty() || HasControlCharacter(remote)) return std::nullopt;
  if (StartsWithNoCase(remote, "smb://")) {
    const std::string_view rest = remote.substr(6);
    const auto slash = rest.find('/');
    if (slash == std::string_view::npos || !ValidServer(rest.substr(0, slash))) return std::nullopt;
    const std::string_view share = rest.substr(slash + 1);
    if (share.empty() || share.front() == '/') return std::nullopt;
    return "smb://" + std::string(rest);
  }
  const auto separator = [](char c) { return c == '\\' || c == '/'; };
  if (remote.size() < 3 || !separator(remote[0]) || !separator(remote[1])) return std::nullopt;
  std::vector<std::string_view> parts;
  std::size_t start = 2;
  for (std::size_t i = 2; i <= remote.size(); ++i) {
    if (i == remote.size() || separator(remote[i])) {
      parts.push_back(remote.substr(start, i - start));
      start = i + 1;
    }
  }
  if (parts.size() < 2 || !ValidServer(parts[0]) || parts[1].empty()) return std::nullopt;
  std::string uri = "smb://" + std::string(parts[0]);
  for (std::size_t i = 1; i < parts.size(); ++i) {
    if (parts[i].empty() && i + 1 < parts.size()) return std::nullopt;  // "\\S\a\\b"
    if (parts[i] == "." || parts[i] == "..") return std::nullopt;
    uri += '/';
    uri += EscapeSegment(parts[i]);
  }
  return uri;
}

SplitUser SplitDomain(std::string_view user) {
  const auto at = user.find_first_of("\\;");
  if (at == std::string_view::npos) return {"", std::string(user)};
  return {std::string(user.substr(0, at)), std::string(user.substr(at + 1))};
}

std::optional<std::string> DriveLinkName(std::string_view localName) {
  std::string name(localName);
  if (!name.empty() && name.back() == ':') name.pop_back();
  if (name.empty() || name == "." || name == ".." || HasControlCharacter(name) ||
      name.find('/') != std::string::npos)
    return std::nullopt;
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return name;
}

}  // namespace zw::platform
