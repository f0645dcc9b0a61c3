#include "common/platform/rooted_file_system.h"

#include <utility>

namespace zw::platform {

namespace {

thread_local const RunRoots* callRoots = nullptr;

// The roots of one call, on its thread, for as long as it lasts; none leaves those of
// an enclosing call in place.
class CallScope {
 public:
  explicit CallScope(const RunRoots* roots) : previous_(callRoots) {
    if (roots) callRoots = roots;
  }
  ~CallScope() { callRoots = previous_; }
  CallScope(const CallScope&) = delete;
  CallScope& operator=(const CallScope&) = delete;

 private:
  const RunRoots* previous_;
};

}  // namespace

const RunRoots* RootsOfCall() { return callRoots; }

std::error_code RootedFileSystem::ForEachEntry(const std::string& folder, DosBits dosBits,
                                               const std::function<void(const DirEntry&)>& visit) {
  const CallScope scope(roots_);
  return inner_->ForEachEntry(folder, dosBits, visit);
}

bool RootedFileSystem::SupportsConcurrentCalls() const { return inner_->SupportsConcurrentCalls(); }

std::error_code RootedFileSystem::ReadAttributes(const std::string& path,
                                                 std::uint32_t& attributes) {
  const CallScope scope(roots_);
  return inner_->ReadAttributes(path, attributes);
}

std::error_code RootedFileSystem::WriteAttributes(const std::string& path,
                                                  std::uint32_t attributes) {
  const CallScope scope(roots_);
  return inner_->WriteAttributes(path, attributes);
}

std::error_code RootedFileSystem::CopyFile(const std::string& source, const std::string& target,
                                           IfReadOnly ifReadOnly) {
  const CallScope scope(roots_);
  return inner_->CopyFile(source, target, ifReadOnly);
}

std::error_code RootedFileSystem::CopyFileWithVersion(const std::string& source,
                                                      const std::string& target,
                                                      IfReadOnly ifReadOnly,
                                                      CopiedVersion& copied) {
  const CallScope scope(roots_);
  return inner_->CopyFileWithVersion(source, target, ifReadOnly, copied);
}

std::error_code RootedFileSystem::WriteCopiedSourceAttributes(const std::string& source,
                                                              std::uint32_t attributes,
                                                              const CopiedVersion& copied) {
  const CallScope scope(roots_);
  return inner_->WriteCopiedSourceAttributes(source, attributes, copied);
}

std::error_code RootedFileSystem::VersionOf(const std::string& path, CopiedVersion& version) {
  const CallScope scope(roots_);
  return inner_->VersionOf(path, version);
}

std::error_code RootedFileSystem::LinkFile(const std::string& existing,
                                           const CopiedVersion& version, const std::string& target,
                                           IfReadOnly ifReadOnly) {
  const CallScope scope(roots_);
  return inner_->LinkFile(existing, version, target, ifReadOnly);
}

CopyPreparation* RootedFileSystem::Preparation() {
  return inner_->Preparation() ? &preparation_ : nullptr;
}

std::unique_ptr<PreparationScope> RootedFileSystem::RootedPreparation::NewScope() {
  const CallScope scope(fs_.roots_);
  return Inner().NewScope();
}

PrepareResult RootedFileSystem::RootedPreparation::Prepare(const std::string& source,
                                                           const std::string& target,
                                                           PreparationScope* scope) {
  const CallScope call(fs_.roots_);
  return Inner().Prepare(source, target, scope);
}

std::error_code RootedFileSystem::RootedPreparation::CommitWithVersion(
    std::unique_ptr<PreparedCopy> prepared, const std::string& source, const std::string& target,
    IfReadOnly ifReadOnly, CopiedVersion& copied) {
  const CallScope scope(fs_.roots_);
  return Inner().CommitWithVersion(std::move(prepared), source, target, ifReadOnly, copied);
}

std::error_code RootedFileSystem::RootedPreparation::Publish(PreparedCopy& prepared,
                                                             const std::string& source,
                                                             const std::string& target,
                                                             bool& published) {
  const CallScope scope(fs_.roots_);
  return Inner().Publish(prepared, source, target, published);
}

std::error_code RootedFileSystem::RootedPreparation::Withdraw(PreparedCopy& prepared,
                                                              const std::string& target) {
  const CallScope scope(fs_.roots_);
  return Inner().Withdraw(prepared, target);
}

bool RootedFileSystem::RootedPreparation::IsCurrent(PreparedCopy& prepared) {
  const CallScope scope(fs_.roots_);
  return Inner().IsCurrent(prepared);
}

std::error_code RootedFileSystem::RootedPreparation::WriteSourceAttributes(
    PreparedCopy& prepared, const std::string& source, std::uint32_t attributes) {
  const CallScope scope(fs_.roots_);
  return Inner().WriteSourceAttributes(prepared, source, attributes);
}

std::error_code RootedFileSystem::MoveFile(const std::string& source, const std::string& target,
                                           IfReadOnly ifReadOnly, MovedSource* deferred) {
  const CallScope scope(roots_);
  return inner_->MoveFile(source, target, ifReadOnly, deferred);
}

std::error_code RootedFileSystem::RemoveMovedSource(const MovedSource& moved) {
  const CallScope scope(roots_);
  return inner_->RemoveMovedSource(moved);
}

std::error_code RootedFileSystem::SyncFileSystemOf(const std::string& path) {
  const CallScope scope(roots_);
  return inner_->SyncFileSystemOf(path);
}

std::error_code RootedFileSystem::RenameEntry(const std::string& path, std::string_view newName) {
  const CallScope scope(roots_);
  return inner_->RenameEntry(path, newName);
}

std::error_code RootedFileSystem::DeleteFile(const std::string& path, IfReadOnly ifReadOnly) {
  const CallScope scope(roots_);
  return inner_->DeleteFile(path, ifReadOnly);
}

std::error_code RootedFileSystem::RemoveFolder(const std::string& path) {
  const CallScope scope(roots_);
  return inner_->RemoveFolder(path);
}

std::error_code RootedFileSystem::CopyFolderAttributes(const std::string& source,
                                                       const std::string& target) {
  const CallScope scope(roots_);
  return inner_->CopyFolderAttributes(source, target);
}

void RootedFileSystem::CopyFolderAttributesOf(
    const std::string& sourceRoot, const std::string& targetRoot,
    std::span<const FolderAttributePair> folders,
    const std::function<void(std::size_t, std::error_code)>& failed) {
  const CallScope scope(roots_);
  inner_->CopyFolderAttributesOf(sourceRoot, targetRoot, folders, failed);
}

std::error_code RootedFileSystem::CreateFolders(const std::string& path) {
  const CallScope scope(roots_);
  return inner_->CreateFolders(path);
}

// The chosen folders are opened by their paths as given (links followed), never
// beneath roots held already.
AnchorResult RootedFileSystem::AnchorRoots(const std::string& sourceFolder,
                                           const std::string& destFolder) {
  return inner_->AnchorRoots(sourceFolder, destFolder);
}

std::error_code RootedFileSystem::PlaceOf(const std::string& folder, FolderPlace& place) {
  const CallScope scope(roots_);
  return inner_->PlaceOf(folder, place);
}

bool RootedFileSystem::FolderExists(const std::string& path) {
  const CallScope scope(roots_);
  return inner_->FolderExists(path);
}

bool RootedFileSystem::FileExists(const std::string& path) {
  const CallScope scope(roots_);
  return inner_->FileExists(path);
}

NameCase RootedFileSystem::NameCaseOf(const std::string& path) {
  const CallScope scope(roots_);
  return inner_->NameCaseOf(path);
}

std::error_code RootedFileSystem::StampOf(const std::string& path, FileStamp& stamp) {
  const CallScope scope(roots_);
  return inner_->StampOf(path, stamp);
}

std::error_code RootedFileSystem::PlaceOf(const std::string& path, FileSystemPlace& place) {
  const CallScope scope(roots_);
  return inner_->PlaceOf(path, place);
}

FileSystemProperties RootedFileSystem::PropertiesOf(const std::string& folder) {
  const CallScope scope(roots_);
  return inner_->PropertiesOf(folder);
}

std::error_code RootedFileSystem::ResolvePath(const std::string& path, std::string& resolved) {
  const CallScope scope(roots_);
  return inner_->ResolvePath(path, resolved);
}

}  // namespace zw::platform
