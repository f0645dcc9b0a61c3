#include "common/platform/mount_info.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace zw::platform {

namespace {

template <typename Number>
bool ParseNumber(std::string_view text, Number& value) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size();
}

}  // namespace

std::string DecodeMountInfoField(std::string_view field) {
  std::string out;
  out.reserve(field.size());
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 3 < field.size()) {
      unsigned value = 0;
      const auto [end, ec] = std::from_chars(field.data() + i + 1, field.data() + i + 4, value, 8);
      if (ec == std::errc() && end == field.data() + i + 4 && value < 256) {
        out.push_back(static_cast<char>(value));
        i += 3;
        continue;
      }
    }
    out.push_back(field[i]);
  }
  return out;
}

bool ParseMountInfoLine(std::string_view line, MountInfo& mount) {
  std::vector<std::string_view> fields;
  for (std::size_t begin = 0; begin < line.size();) {
    const std::size_t end = std::min(line.find(' ', begin), line.size());
    fields.push_back(line.substr(begin, end - begin));
    begin = end + 1;
  }
  if (fields.size() < 10) return false;
  const auto separator = std::find(fields.begin() + 6, fields.end(), std::string_view("-"));
  if (fields.end() - separator < 3) return false;
  const std::string_view dev = fields[2];
  const std::size_t colon = dev.find(':');
  if (colon == std::string_view::npos || !ParseNumber(fields[0], mount.id) ||
      !ParseNumber(fields[1], mount.parent) || !ParseNumber(dev.substr(0, colon), mount.major) ||
      !ParseNumber(dev.substr(colon + 1), mount.minor))
    return false;
  mount.root = DecodeMountInfoField(fields[3]);
  mount.point = DecodeMountInfoField(fields[4]);
  mount.type = DecodeMountInfoField(*(separator + 1));
  mount.source = DecodeMountInfoField(*(separator + 2));
  return true;
}

std::vector<MountInfo> ReadMountInfo() {
  std::vector<MountInfo> mounts;
  const std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen("/proc/self/mountinfo", "re"),
                                                   &std::fclose);
  if (!file) return mounts;
  char* line = nullptr;
  std::size_t capacity = 0;
  ssize_t n = 0;
  while ((n = ::getline(&line, &capacity, file.get())) > 0) {
    std::string_view text(line, static_cast<std::size_t>(n));
    if (text.back() == '\n') text.remove_suffix(1);
    MountInfo mount;
    if (ParseMountInfoLine(text, mount)) mounts.push_back(std::move(mount));
  }
  std::free(line);  // NOLINT(cppcoreguidelines-no-malloc): getline's buffer
  return mounts;
}

}  // namespace zw::platform
