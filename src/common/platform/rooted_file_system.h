#pragma once
// A file system seen beneath one run's roots. Every call is handed on to another file
// system (the real one, or a double over it), and while it is in progress the calls
// of the same thread resolve each path under the roots beneath the root's handle (see
// RunRoots). The roots belong to this object alone: calls made elsewhere in the
// process, at the same time or not, are resolved as their paths say.
//
//   platform::AnchorResult anchored = fs.AnchorRoots(source, dest);
//   platform::RootedFileSystem rooted(fs);
//   const auto held = rooted.Hold(anchored.roots.get());
//   rooted.CopyFile(source + "/a", dest + "/a");  // beneath the opened folders
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <system_error>

#include "common/platform/copy_preparation.h"
#include "common/platform/file_system.h"

namespace zw::platform {

class RootedFileSystem final : public FileSystem {
 public:
  // A view over inner (a view over another view: static_cast<FileSystem&>).
  explicit RootedFileSystem(FileSystem& inner) : inner_(&inner) {}
  // What a view is moved into sees the same file system beneath no roots: those held
  // stay with their guard. Not copied, so that a view is never taken for one over it.
  RootedFileSystem(RootedFileSystem&& other) noexcept : inner_(other.inner_) {}
  RootedFileSystem(const RootedFileSystem&) = delete;
  RootedFileSystem& operator=(const RootedFileSystem&) = delete;
  RootedFileSystem& operator=(RootedFileSystem&&) = delete;
  ~RootedFileSystem() override = default;

  // The roots held from Hold until the guard goes, when the ones before count again.
  class [[nodiscard]] Held {
   public:
    ~Held() { fs_.roots_ = previous_; }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;

   private:
    friend class RootedFileSystem;
    Held(RootedFileSystem& fs, const RunRoots* roots) : fs_(fs), previous_(fs.roots_) {
      fs.roots_ = roots;
    }
    RootedFileSystem& fs_;
    const RunRoots* previous_;
  };
  // Resolves beneath roots until the guard goes; null: as the paths say (or as a
  // RootedFileSystem whose call this one's is part of resolves them).
  Held Hold(const RunRoots* roots) { return {*this, roots}; }
  const RunRoots* Roots() const { return roots_; }

  std::error_code ForEachEntry(const std::string& folder, DosBits dosBits,
                               const std::function<void(const DirEntry&)>& visit) override;
  bool SupportsConcurrentCalls() const override;
  std::error_code ReadAttributes(const std::string& path, std::uint32_t& attributes) override;
  std::error_code WriteAttributes(const std::string& path, std::uint32_t attributes) override;
  std::error_code CopyFile(const std::string& source, const std::string& target,
                           IfReadOnly ifReadOnly = IfReadOnly::Refuse) override;
  std::error_code CopyFileWithVersion(const std::string& source, const std::string& target,
                                      IfReadOnly ifReadOnly, CopiedVersion& copied) override;
  std::error_code WriteCopiedSourceAttributes(const std::string& source, std::uint32_t attributes,
                                              const CopiedVersion& copied) override;
  std::error_code VersionOf(const std::string& path, CopiedVersion& version) override;
  std::error_code LinkFile(const std::string& existing, const CopiedVersion& version,
                           const std::string& target, IfReadOnly ifReadOnly) override;
  // The inner file system's copies written ahead, each call made beneath the roots.
  CopyPreparation* Preparation() override;
  std::error_code MoveFile(const std::string& source, const std::string& target,
                           IfReadOnly ifReadOnly = IfReadOnly::Refuse,
                           MovedSource* deferred = nullptr) override;
  std::error_code RemoveMovedSource(const MovedSource& moved) override;
  std::error_code SyncFileSystemOf(const std::string& path) override;
  std::error_code RenameEntry(const std::string& path, std::string_view newName) override;
  std::error_code DeleteFile(const std::string& path,
                             IfReadOnly ifReadOnly = IfReadOnly::Refuse) override;
  std::error_code RemoveFolder(const std::string& path) override;
  std::error_code CopyFolderAttributes(const std::string& source,
                                       const std::string& target) override;
  void CopyFolderAttributesOf(
      const std::string& sourceRoot, const std::string& targetRoot,
      std::span<const FolderAttributePair> folders,
      const std::function<void(std::size_t, std::error_code)>& failed) override;
  std::error_code CreateFolders(const std::string& path) override;
  AnchorResult AnchorRoots(const std::string& sourceFolder, const std::string& destFolder) override;
  std::error_code PlaceOf(const std::string& folder, FolderPlace& place) override;
  bool FolderExists(const std::string& path) override;
  bool FileExists(const std::string& path) override;
  NameCase NameCaseOf(const std::string& path) override;
  std::error_code StampOf(const std::string& path, FileStamp& stamp) override;
  std::error_code PlaceOf(const std::string& path, FileSystemPlace& place) override;
  FileSystemProperties PropertiesOf(const std::string& folder) override;
  std::error_code ResolvePath(const std::string& path, std::string& resolved) override;

 private:
  class RootedPreparation final : public CopyPreparation {
   public:
    explicit RootedPreparation(RootedFileSystem& fs) : fs_(fs) {}
    std::unique_ptr<PreparationScope> NewScope() override;
    PrepareResult Prepare(const std::string& source, const std::string& target,
                          PreparationScope* scope = nullptr) override;
    std::error_code CommitWithVersion(std::unique_ptr<PreparedCopy> prepared,
                                      const std::string& source, const std::string& target,
                                      IfReadOnly ifReadOnly, CopiedVersion& copied) override;
    std::error_code Publish(PreparedCopy& prepared, const std::string& source,
                            const std::string& target, bool& published) override;
    std::error_code Withdraw(PreparedCopy& prepared, const std::string& target) override;
    bool IsCurrent(PreparedCopy& prepared) override;
    std::error_code WriteSourceAttributes(PreparedCopy& prepared, const std::string& source,
                                          std::uint32_t attributes) override;

   private:
    CopyPreparation& Inner() { return *fs_.inner_->Preparation(); }
    RootedFileSystem& fs_;
  };

  FileSystem* inner_;
  const RunRoots* roots_ = nullptr;
  RootedPreparation preparation_{*this};
};

// The roots the paths of this thread's calls are resolved beneath: those of the
// RootedFileSystem whose call is in progress here, null outside any. For the
// implementations of FileSystem.
const RunRoots* RootsOfCall();

}  // namespace zw::platform
