#include "engine/copy_publisher.h"

#include <algorithm>
#include <iterator>

#include "common/strings.h"
#include "engine/transfer.h"

namespace zw {

namespace {

// folder ("/" at the end) without its last component, or empty at the top.
std::string ParentFolder(const std::string& folder) {
  const std::size_t slash = folder.rfind('/', folder.size() >= 2 ? folder.size() - 2 : 0);
  return slash == std::string::npos || slash == 0 ? std::string() : folder.substr(0, slash + 1);
}

}  // namespace

std::unique_ptr<platform::PreparationScope> CopyPublisher::NewScope() {
  return preparation_.NewScope();
}

void CopyPublisher::Make(AheadCopy& copy, platform::PreparationScope* scope) {
  const AheadCopy::Asked& asked = copy.asked;
  AheadCopy::Made& made = copy.made;
  platform::PrepareResult result = preparation_.Prepare(asked.src, asked.dst, scope);
  if (result.error || !result.prepared) return;
  made.prepared = std::move(result.prepared);
  // Published even if the entry was retired meanwhile: it is then taken back.
  if (!asked.publishAhead || !PublishAhead(copy)) return;
  if (asked.resetAhead) {
    made.resetTried = true;
    made.resetResult = preparation_.WriteSourceAttributes(
        *made.prepared, asked.src, WithArchiveReset(asked.scannedAttributes));
  }
}

bool CopyPublisher::PublishAhead(AheadCopy& copy) {
  const AheadCopy::Asked& asked = copy.asked;
  AheadCopy::Made& made = copy.made;
  bool published = false;
  std::error_code ec = preparation_.Publish(*made.prepared, asked.src, asked.dst, published);
  if (ec == std::errc::no_such_file_or_directory) {
    if (!MakeFoldersAhead(FolderOf(asked.dst))) return false;
    ec = preparation_.Publish(*made.prepared, asked.src, asked.dst, published);
    if (ec == std::errc::no_such_file_or_directory) return false;
  }
  if (ec) made.prepared.reset();
  made.published = published;
  return published;
}

bool CopyPublisher::StillCurrent(AheadCopy& copy) {
  if (preparation_.IsCurrent(*copy.made.prepared)) return true;
  LetGo(std::move(copy));
  return false;
}

void CopyPublisher::LetGo(AheadCopy&& copy) {
  std::vector<AheadCopy> one;
  one.push_back(std::move(copy));
  LetGo(one);
}

void CopyPublisher::LetGo(std::vector<AheadCopy>& copies) {
  bool withdrawn = false;
  // Latest first, so that a folder emptied by the last copies in it can go.
  for (auto it = copies.rbegin(); it != copies.rend(); ++it) {
    AheadCopy::Made& made = it->made;
    if (!made.prepared) continue;
    if (made.published) {
      (void)preparation_.Withdraw(*made.prepared, it->asked.dst);
      withdrawn = true;
      if (made.resetTried && !made.resetResult)
        (void)fs_.WriteAttributes(it->asked.src, it->asked.scannedAttributes);
    }
    made.prepared.reset();
  }
  copies.clear();
  if (withdrawn) RemoveFoldersMadeAhead();
}

bool CopyPublisher::MakeFoldersAhead(const std::string& folder) {
  const std::lock_guard lock(foldersMutex_);
  std::vector<std::string> missing;  // deepest first
  for (std::string probe = folder; !probe.empty(); probe = ParentFolder(probe)) {
    if (fs_.FolderExists(probe)) break;
    // The pass makes this one at its own entry; the copy waits for it there.
    if (foldersClaimed_.count(probe) != 0) return false;
    missing.push_back(probe);
  }
  if (missing.empty()) return true;
  const std::error_code ec = fs_.CreateFolders(folder);
  for (auto it = missing.rbegin(); it != missing.rend(); ++it)
    if (fs_.FolderExists(*it)) foldersMadeAhead_.push_back(std::move(*it));
  return !ec;
}

void CopyPublisher::RemoveFoldersMadeAhead() {
  const std::lock_guard lock(foldersMutex_);
  // Deepest first; one with something in it stays, and stays remembered, since a
  // copy published into it may still be taken back.
  std::vector<std::string> kept;
  for (auto it = foldersMadeAhead_.rbegin(); it != foldersMadeAhead_.rend(); ++it)
    if (fs_.RemoveFolder(*it) && fs_.FolderExists(*it)) kept.push_back(std::move(*it));
  foldersMadeAhead_.assign(std::make_move_iterator(kept.rbegin()),
                           std::make_move_iterator(kept.rend()));
}

void CopyPublisher::ClaimFolder(const std::string& folder) {
  const std::lock_guard lock(foldersMutex_);
  for (std::string f = folder; !f.empty() && foldersClaimed_.insert(f).second;
       f = ParentFolder(f)) {
    const auto made = std::find(foldersMadeAhead_.begin(), foldersMadeAhead_.end(), f);
    if (made != foldersMadeAhead_.end()) foldersMadeAhead_.erase(made);
  }
}

}  // namespace zw
