#pragma once
// What the workers of the copy pass make of a copy ahead, and its undoing. A copy onto
// a new name (no file of that name, no other entry of the same name in the table) is
// published ahead, creating missing folders, and the archive bit of its source is
// reset then too when the run resets it; one that its entry does not take, after an
// abort say, is taken back with those folders and its source's attributes. Every
// other copy is only prepared, for its entry to commit.
#include <memory>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

#include "common/platform/copy_preparation.h"
#include "common/platform/file_system.h"
#include "engine/copy_prefetcher.h"

namespace zw {

class CopyPublisher final : public CopyPrefetcher::Work {
 public:
  CopyPublisher(platform::FileSystem& fs, platform::CopyPreparation& preparation)
      : fs_(fs), preparation_(preparation) {}

  std::unique_ptr<platform::PreparationScope> NewScope() override;
  // Prepares the copy and, as asked, publishes it ahead and resets its source's
  // archive bit with it. A failed preparation leaves nothing: the entry then copies
  // as usual.
  void Make(AheadCopy& copy, platform::PreparationScope* scope) override;
  // Takes back what was published of copies and the folders made for them, and
  // undoes the archive resets written ahead.
  void LetGo(std::vector<AheadCopy>& copies) override;
  void LetGo(AheadCopy&& copy);
  // Whether the copy that an entry takes, published ahead, still stands for its source
  // as it is now; one that does not is taken back, and the entry copies in turn.
  bool StillCurrent(AheadCopy& copy);
  // The pass uses folder (ending in "/") for an entry of its own: the folder and its
  // ancestors are the pass's, never taken back with copies published ahead.
  void ClaimFolder(const std::string& folder);

 private:
  // Publishes copy's prepared copy, making missing folders; whether it is visible now.
  // A failure other than a missing folder spends the copy (prepared is reset): the
  // entry then copies in turn.
  bool PublishAhead(AheadCopy& copy);
  // Creates folder and its missing ancestors for a copy published ahead, remembering
  // which were made; false when the pass has claimed one of them or creation failed.
  bool MakeFoldersAhead(const std::string& folder);
  // Removes the folders made ahead that the pass never claimed, deepest first, where
  // they are empty.
  void RemoveFoldersMadeAhead();

  platform::FileSystem& fs_;
  platform::CopyPreparation& preparation_;
  // Folders made for copies published ahead, in the order made, and folders the pass
  // has claimed (they existed or were made for it).
  std::mutex foldersMutex_;
  std::vector<std::string> foldersMadeAhead_;
  std::unordered_set<std::string> foldersClaimed_;
};

}  // namespace zw
