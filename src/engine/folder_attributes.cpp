#include "engine/folder_attributes.h"

#include <algorithm>
#include <string>

#include "engine/run_context.h"

namespace zw {

namespace {

std::string_view ParentFolder(std::string_view folder) {
  folder.remove_suffix(1);  // its own "/"
  const std::size_t slash = folder.rfind('/');
  return slash == std::string_view::npos ? std::string_view() : folder.substr(0, slash + 1);
}

}  // namespace

void WrittenFolders::Note(std::string_view sourceFolder, std::string_view destFolder) {
  // The files of a folder are copied together: most calls are for the folder noted last.
  auto& written = folders_;
  while (!destFolder.empty() && !sourceFolder.empty()) {
    if (!written.emplace(std::string(destFolder), std::string(sourceFolder)).second) return;
    destFolder = ParentFolder(destFolder);
    sourceFolder = ParentFolder(sourceFolder);
  }
}

void WrittenFolders::CarryAttributes(RunContext& ctx) {
  auto& written = folders_;
  if (written.empty()) return;
  // Depth first, a folder after everything it holds: ordered by name, with the end of a
  // path after any further name, so that one folder's subtree lies together and the
  // walk goes down and up each folder once.
  std::vector<const std::pair<const std::string, std::string>*> order;
  order.reserve(written.size());
  for (const auto& folder : written) order.push_back(&folder);
  std::sort(order.begin(), order.end(), [](const auto* a, const auto* b) {
    const std::string& x = a->first;
    const std::string& y = b->first;
    const std::size_t common = std::min(x.size(), y.size());
    const int c = x.compare(0, common, y, 0, common);
    return c != 0 ? c < 0 : x.size() > y.size();
  });
  std::vector<platform::FileSystem::FolderAttributePair> folders;
  folders.reserve(order.size());
  for (const auto* folder : order) folders.push_back({folder->second, folder->first});
  const RunState& state = ctx.state;
  ctx.fs.CopyFolderAttributesOf(state.SourceRoot, state.DestRoot, folders,
                                [&](std::size_t i, std::error_code ec) {
                                  if (!ctx.LogOn()) return;
                                  ctx.log.Add("Ordnerattribute konnten nicht gesetzt werden bei " +
                                              LogName(state.DestRoot + order[i]->first));
                                  ctx.LogError(ec);
                                });
  written.clear();
}

}  // namespace zw
