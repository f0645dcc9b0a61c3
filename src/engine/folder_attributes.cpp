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

void NoteFolderWritten(RunContext& ctx, std::string_view sourceFolder,
                       std::string_view destFolder) {
  // The files of a folder are copied together: most calls are for the folder noted last.
  auto& written = ctx.foldersWritten;
  while (!destFolder.empty() && !sourceFolder.empty()) {
    if (!written.emplace(std::string(destFolder), std::string(sourceFolder)).second) return;
    destFolder = ParentFolder(destFolder);
    sourceFolder = ParentFolder(sourceFolder);
  }
}

void CarryFolderAttributes(RunContext& ctx) {
  auto& written = ctx.foldersWritten;
  // Longer paths first: a folder always comes before the folders that hold it.
  std::vector<const std::pair<const std::string, std::string>*> order;
  order.reserve(written.size());
  for (const auto& folder : written) order.push_back(&folder);
  std::sort(order.begin(), order.end(), [](const auto* a, const auto* b) {
    return a->first.size() != b->first.size() ? a->first.size() > b->first.size()
                                              : a->first < b->first;
  });
  const RunState& state = ctx.state;
  for (const auto* folder : order) {
    const std::string target = state.DestRoot + folder->first;
    const std::error_code ec =
        ctx.fs.CopyFolderAttributes(state.SourceRoot + folder->second, target);
    if (ec && ctx.LogOn()) {
      ctx.log.Add("Ordnerattribute konnten nicht gesetzt werden bei " + LogName(target));
      ctx.LogError(ec);
    }
  }
  written.clear();
}

}  // namespace zw
