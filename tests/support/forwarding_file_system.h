#pragma once
// A file system that hands every call to another one (the real one by default): the
// base of test doubles that change only the calls they are about.
#include <functional>
#include <memory>
#include <string>

#include "common/platform/copy_preparation.h"
#include "common/platform/file_system.h"

namespace zw::test {

// The copy preparation of a forwarding file system: every call handed to the inner
// file system's preparation, the commit (its version left unknown, as a copy of the
// double's) through CommitCopy. A double that changes some of these calls derives
// from it and offers its own (see ForwardingFileSystem::Offer).
class ForwardingPreparation : public platform::CopyPreparation {
 public:
  explicit ForwardingPreparation(platform::FileSystem& inner) : inner_(inner) {}

  std::unique_ptr<platform::PreparationScope> NewScope() override { return Inner().NewScope(); }
  platform::PrepareResult Prepare(const std::string& s, const std::string& t,
                                  platform::PreparationScope* scope = nullptr) override {
    return Inner().Prepare(s, t, scope);
  }
  std::error_code CommitWithVersion(std::unique_ptr<platform::PreparedCopy> p, const std::string& s,
                                    const std::string& t, platform::IfReadOnly ifReadOnly,
                                    platform::CopiedVersion& copied) override {
    copied = {};
    return CommitCopy(std::move(p), s, t, ifReadOnly);
  }
  virtual std::error_code CommitCopy(std::unique_ptr<platform::PreparedCopy> p,
                                     const std::string& s, const std::string& t,
                                     platform::IfReadOnly ifReadOnly) {
    return Inner().Commit(std::move(p), s, t, ifReadOnly);
  }
  std::error_code Publish(platform::PreparedCopy& p, const std::string& s, const std::string& t,
                          bool& published) override {
    return Inner().Publish(p, s, t, published);
  }
  std::error_code Withdraw(platform::PreparedCopy& p, const std::string& t) override {
    return Inner().Withdraw(p, t);
  }
  bool IsCurrent(platform::PreparedCopy& p) override { return Inner().IsCurrent(p); }
  std::error_code WriteSourceAttributes(platform::PreparedCopy& p, const std::string& s,
                                        std::uint32_t a) override {
    return Inner().WriteSourceAttributes(p, s, a);
  }

 protected:
  // Only called while the inner file system offers a preparation.
  platform::CopyPreparation& Inner() { return *inner_.Preparation(); }

 private:
  platform::FileSystem& inner_;
};

// CopyFileWithVersion and WriteCopiedSourceAttributes are left to their defaults, which
// call this object's CopyFile and WriteAttributes, and the preparation's commit calls
// its CommitCopy, so that a double changing those changes every copy and attribute
// write.
class ForwardingFileSystem : public platform::FileSystem {
 public:
  explicit ForwardingFileSystem(platform::FileSystem& inner = platform::RealFileSystem())
      : inner_(inner) {}

  std::error_code ForEachEntry(const std::string& f, platform::DosBits d,
                               const std::function<void(const platform::DirEntry&)>& v) override {
    return inner_.ForEachEntry(f, d, v);
  }
  bool SupportsConcurrentCalls() const override { return inner_.SupportsConcurrentCalls(); }
  std::error_code ReadAttributes(const std::string& p, std::uint32_t& a) override {
    return inner_.ReadAttributes(p, a);
  }
  std::error_code WriteAttributes(const std::string& p, std::uint32_t a) override {
    return inner_.WriteAttributes(p, a);
  }
  std::error_code CopyFile(
      const std::string& s, const std::string& t,
      platform::IfReadOnly ifReadOnly = platform::IfReadOnly::Refuse) override {
    return inner_.CopyFile(s, t, ifReadOnly);
  }
  platform::CopyPreparation* Preparation() override { return Offer(preparation_); }
  std::error_code MoveFile(const std::string& s, const std::string& t,
                           platform::IfReadOnly ifReadOnly = platform::IfReadOnly::Refuse,
                           platform::MovedSource* deferred = nullptr) override {
    return inner_.MoveFile(s, t, ifReadOnly, deferred);
  }
  std::error_code RemoveMovedSource(const platform::MovedSource& m) override {
    return inner_.RemoveMovedSource(m);
  }
  std::error_code SyncFileSystemOf(const std::string& p) override {
    return inner_.SyncFileSystemOf(p);
  }
  std::error_code DeleteFile(const std::string& p, platform::IfReadOnly ifReadOnly =
                                                       platform::IfReadOnly::Refuse) override {
    return inner_.DeleteFile(p, ifReadOnly);
  }
  std::error_code RenameEntry(const std::string& p, std::string_view n) override {
    return inner_.RenameEntry(p, n);
  }
  std::error_code VersionOf(const std::string& p, platform::CopiedVersion& v) override {
    return inner_.VersionOf(p, v);
  }
  std::error_code LinkFile(const std::string& e, const platform::CopiedVersion& v,
                           const std::string& t, platform::IfReadOnly ifReadOnly) override {
    return inner_.LinkFile(e, v, t, ifReadOnly);
  }
  std::error_code CopyFolderAttributes(const std::string& s, const std::string& t) override {
    return inner_.CopyFolderAttributes(s, t);
  }
  void CopyFolderAttributesOf(
      const std::string& s, const std::string& t, std::span<const FolderAttributePair> folders,
      const std::function<void(std::size_t, std::error_code)>& failed) override {
    inner_.CopyFolderAttributesOf(s, t, folders, failed);
  }
  std::error_code RemoveFolder(const std::string& p) override { return inner_.RemoveFolder(p); }
  std::error_code CreateFolders(const std::string& p) override { return inner_.CreateFolders(p); }
  platform::AnchorResult AnchorRoots(const std::string& s, const std::string& d) override {
    return inner_.AnchorRoots(s, d);
  }
  bool FolderExists(const std::string& p) override { return inner_.FolderExists(p); }
  bool FileExists(const std::string& p) override { return inner_.FileExists(p); }
  platform::NameCase NameCaseOf(const std::string& p) override { return inner_.NameCaseOf(p); }
  std::error_code StampOf(const std::string& p, platform::FileStamp& s) override {
    return inner_.StampOf(p, s);
  }
  std::error_code PlaceOf(const std::string& p, platform::FileSystemPlace& place) override {
    return inner_.PlaceOf(p, place);
  }
  std::error_code ResolvePath(const std::string& p, std::string& r) override {
    return inner_.ResolvePath(p, r);
  }
  std::error_code PlaceOf(const std::string& f, platform::FolderPlace& p) override {
    return inner_.PlaceOf(f, p);
  }

 protected:
  // own, where the inner file system offers copies written ahead: a double's
  // Preparation() that changes some of its calls.
  platform::CopyPreparation* Offer(platform::CopyPreparation& own) {
    return inner_.Preparation() ? &own : nullptr;
  }

  platform::FileSystem& inner_;

 private:
  ForwardingPreparation preparation_{inner_};
};

}  // namespace zw::test
