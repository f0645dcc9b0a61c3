#pragma once
// A file system that swaps a folder for a symbolic link at a chosen call, just before
// handing the call on: the folder is renamed aside and a link to another folder takes
// its name, as someone racing a run would do. Deterministic, so that each operation
// kind can be shown to fail instead of following the link.
//
//   SwappingFileSystem fs(FsOp::Copy, "dst/sub/", tree.Path("dst/sub"), tree.Path("outside"));
//   ... run ...
//   EXPECT_TRUE(fs.Swapped());
#include <atomic>
#include <string>

#include "support/fault_injecting_file_system.h"
#include "support/forwarding_file_system.h"

namespace zw::test {

class SwappingFileSystem : public ForwardingFileSystem {
 public:
  // At the first call of kind op whose path (for a copy or move: source or target)
  // contains fragment, folder is moved to folder + ".away" and a link to linkTo put in
  // its place. Copy covers CopyFile and the commit and publishing of a prepared copy, the calls
  // that publish a copy; WriteAttributes also covers the write with a copy published ahead.
  SwappingFileSystem(FsOp op, std::string fragment, std::string folder, std::string linkTo,
                     platform::FileSystem& inner = platform::RealFileSystem());

  bool Swapped() const { return swapped_.load(); }

  std::error_code ForEachEntry(const std::string& f, platform::DosBits d,
                               const std::function<void(const platform::DirEntry&)>& v) override;
  std::error_code ReadAttributes(const std::string& p, std::uint32_t& a) override;
  std::error_code WriteAttributes(const std::string& p, std::uint32_t a) override;
  std::error_code CopyFile(const std::string& s, const std::string& t,
                           platform::IfReadOnly ifReadOnly = platform::IfReadOnly::Refuse) override;
  platform::CopyPreparation* Preparation() override { return Offer(preparation_); }
  std::error_code MoveFile(const std::string& s, const std::string& t,
                           platform::IfReadOnly ifReadOnly = platform::IfReadOnly::Refuse,
                           platform::MovedSource* deferred = nullptr) override;
  std::error_code DeleteFile(const std::string& p, platform::IfReadOnly ifReadOnly =
                                                       platform::IfReadOnly::Refuse) override;
  std::error_code RemoveFolder(const std::string& p) override;
  std::error_code CreateFolders(const std::string& p) override;

 private:
  void At(FsOp op, const std::string& path, const std::string& other = {});

  class SwappingPreparation final : public ForwardingPreparation {
   public:
    explicit SwappingPreparation(SwappingFileSystem& fs)
        : ForwardingPreparation(fs.inner_), fs_(fs) {}
    std::error_code CommitCopy(std::unique_ptr<platform::PreparedCopy> p, const std::string& s,
                               const std::string& t, platform::IfReadOnly ifReadOnly) override;
    std::error_code Publish(platform::PreparedCopy& p, const std::string& s, const std::string& t,
                            bool& published) override;
    std::error_code WriteSourceAttributes(platform::PreparedCopy& p, const std::string& s,
                                          std::uint32_t a) override;

   private:
    SwappingFileSystem& fs_;
  };

  FsOp op_;
  std::string fragment_;
  std::string folder_;
  std::string linkTo_;
  std::atomic<bool> swapped_{false};
  SwappingPreparation preparation_{*this};
};

}  // namespace zw::test
