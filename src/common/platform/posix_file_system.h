#pragma once
// The file system of a POSIX (Linux) machine. DOS attributes live in permission bits,
// the leading dot of a name and the extended attribute user.DOSATTRIB; see
// posix_file_system.cpp for the mapping.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>

#include "common/platform/copy_preparation.h"
#include "common/platform/file_system.h"

namespace zw::platform {

// Name prefix of the temporary file a copy writes before renaming it over the
// target, so that leftovers of a killed process can be recognised.
inline constexpr std::string_view kTempFilePrefix = ".zwilling-tmp-";
// DOS attribute bits in the text form "0x" + hex digits.
inline constexpr const char* kDosAttribXattr = "user.DOSATTRIB";
// The stamp of a file (ArchiveStamp's text) when the program cleared its archive
// bit; a later change of any part makes the archive bit read as set again.
inline constexpr const char* kArchiveStampXattr = "user.zwilling.archive";

// The copy is written into an anonymous file (O_TMPFILE) near the target and linked
// in under the target's name by the commit, which copies afresh when the source has
// changed since in any way (content, size, mode, xattrs) or no anonymous file could
// be made.
class PosixCopyPreparation final : public CopyPreparation {
 public:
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
};

class PosixFileSystem final : public FileSystem {
 public:
  std::error_code ForEachEntry(const std::string& folder, DosBits dosBits,
                               const std::function<void(const DirEntry&)>& visit) override;
  std::error_code ReadAttributes(const std::string& path, std::uint32_t& attributes) override;
  std::error_code WriteAttributes(const std::string& path, std::uint32_t attributes) override;
  std::error_code CopyFile(const std::string& source, const std::string& target,
                           IfReadOnly ifReadOnly = IfReadOnly::Refuse) override;
  std::error_code CopyFileWithVersion(const std::string& source, const std::string& target,
                                      IfReadOnly ifReadOnly, CopiedVersion& copied) override;
  std::error_code WriteCopiedSourceAttributes(const std::string& source, std::uint32_t attributes,
                                              const CopiedVersion& copied) override;
  CopyPreparation* Preparation() override { return &preparation_; }
  std::error_code VersionOf(const std::string& path, CopiedVersion& version) override;
  std::error_code LinkFile(const std::string& existing, const CopiedVersion& version,
                           const std::string& target, IfReadOnly ifReadOnly) override;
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
  bool FolderExists(const std::string& path) override;
  bool FileExists(const std::string& path) override;
  bool SupportsConcurrentCalls() const override { return true; }

 private:
  PosixCopyPreparation preparation_;
};

}  // namespace zw::platform
