#pragma once
// A FileSystem that hands every call to another one (the real one by default),
// except the calls a test chose to fail, and counts the calls of each kind. Safe for
// calls from several threads (counters are atomic, the rules guarded), so runs over
// it take the production path of concurrent scans and the copy pipeline whenever the
// file system below allows them; SetConcurrent(false) forces the sequential one.
// An nth-call rule counts calls in the order they arrive: for copies that is the
// run's order (a copy written ahead is committed, and checked, at its own entry).
//
//   FaultInjectingFileSystem fs;
//   fs.Fail(FsOp::Copy, std::make_error_code(std::errc::permission_denied), PathContains("b.txt"));
//   fs.Fail(FsOp::Delete, std::make_error_code(std::errc::device_or_resource_busy), AnyPath(), 2);
//   fs.FailCopyAfter(10);  // every copy breaks off after 10 bytes with ENOSPC
//   ... run ...
//   EXPECT_EQ(fs.Calls(FsOp::Copy), 0);
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "common/platform/file_system.h"
#include "support/forwarding_file_system.h"

namespace zw::test {

enum class FsOp : std::uint8_t {
  Enumerate,
  ReadAttributes,
  WriteAttributes,
  Copy,
  Move,
  Delete,
  RemoveFolder,
  CreateFolders,
  Sync,               // SyncFileSystemOf
  RemoveMovedSource,  // the removal of a deferred move's source
  FolderExists,       // a fault makes it answer false
  FileExists,         // a fault makes it answer false
};
inline constexpr std::size_t kFsOpCount = static_cast<std::size_t>(FsOp::FileExists) + 1;

// Chooses the paths a fault applies to. For copy and move, the source and the target
// are both tried.
using PathMatch = std::function<bool(const std::string& path)>;
PathMatch AnyPath();
PathMatch PathIs(std::string path);
PathMatch PathContains(std::string fragment);

class FaultInjectingFileSystem : public ForwardingFileSystem {
 public:
  explicit FaultInjectingFileSystem(platform::FileSystem& inner = platform::RealFileSystem());

  // Calls of op on a matching path fail with error and reach nothing below. With nth
  // > 0 only the nth matching call (counted from 1) fails.
  void Fail(FsOp op, std::error_code error, PathMatch match = AnyPath(), int nth = 0);
  // A copy or move of a matching source writes at most bytes bytes into its temporary
  // file and then fails with error, as a full disk does midway; a smaller file gets
  // through (a move then acts as one across file systems). The real clean-up code
  // runs, so a test can check that no temporary file stays and the old target is
  // intact. Needs the real file system below; over another one the call just fails.
  void FailCopyAfter(std::int64_t bytes, PathMatch match = AnyPath(),
                     std::error_code error = std::make_error_code(std::errc::no_space_on_device));
  void ClearFaults();
  // Makes every move one across file systems (posix::MoveByCopy), as
  // between two mounts, though the test's trees lie on one; needs the real file
  // system below.
  void MoveAcrossFileSystems(bool across) { moveAcross_ = across; }
  // Keeps the changing calls (ChangingCalls) and the syncs in the order they arrive,
  // each with its path (a move's: the source).
  void RecordOrder(bool record) { recordOrder_ = record; }
  struct Call {
    FsOp op;
    std::string path;
  };
  std::vector<Call> RecordedCalls() const;
  // Makes NameCaseOf answer nameCase for every path, as a case-insensitive stick or
  // share would; nullopt passes the question on.
  void AnswerNameCase(std::optional<platform::NameCase> nameCase) { nameCase_ = nameCase; }

  // Whether runs may call from several threads (when the file system below allows
  // it); true by default.
  void SetConcurrent(bool concurrent) { concurrent_ = concurrent; }
  bool SupportsConcurrentCalls() const override {
    return concurrent_ && inner_.SupportsConcurrentCalls();
  }

  int Calls(FsOp op) const { return calls_[static_cast<std::size_t>(op)].load(); }
  // Calls that may change something on disk: attribute writes, copies, moves,
  // deletions (a moved source's removal among them), folder removals and creations.
  int ChangingCalls() const;
  // Calls that failed by injection.
  int InjectedFailures() const { return injected_.load(); }
  void ResetCounts();

  std::error_code ForEachEntry(
      const std::string& folder, platform::DosBits dosBits,
      const std::function<void(const platform::DirEntry&)>& visit) override;
  std::error_code ReadAttributes(const std::string& path, std::uint32_t& attributes) override;
  std::error_code WriteAttributes(const std::string& path, std::uint32_t attributes) override;
  std::error_code CopyFile(const std::string& source, const std::string& target,
                           platform::IfReadOnly ifReadOnly = platform::IfReadOnly::Refuse) override;
  platform::CopyPreparation* Preparation() override { return Offer(preparation_); }
  std::error_code MoveFile(const std::string& source, const std::string& target,
                           platform::IfReadOnly ifReadOnly = platform::IfReadOnly::Refuse,
                           platform::MovedSource* deferred = nullptr) override;
  std::error_code RemoveMovedSource(const platform::MovedSource& moved) override;
  std::error_code SyncFileSystemOf(const std::string& path) override;
  std::error_code DeleteFile(const std::string& path, platform::IfReadOnly ifReadOnly =
                                                          platform::IfReadOnly::Refuse) override;
  std::error_code RemoveFolder(const std::string& path) override;
  std::error_code CreateFolders(const std::string& path) override;
  platform::AnchorResult AnchorRoots(const std::string& source, const std::string& dest) override {
    return inner_.AnchorRoots(source, dest);
  }
  bool FolderExists(const std::string& path) override;
  bool FileExists(const std::string& path) override;
  platform::NameCase NameCaseOf(const std::string& path) override;

 private:
  struct Rule {
    FsOp op;
    std::error_code error;
    PathMatch match;
    int nth;
    int seen = 0;
  };
  struct CopyBudget {
    std::int64_t bytes;
    PathMatch match;
    std::error_code error;
  };

  // Counts the call and returns the error of the first rule that fires, if any.
  std::error_code Check(FsOp op, const std::string& path, const std::string* other = nullptr);
  const CopyBudget* BudgetFor(const std::string& source, const std::string& target) const;
  std::error_code Transfer(const std::string& source, const std::string& target, bool move,
                           platform::IfReadOnly ifReadOnly,
                           platform::MovedSource* deferred = nullptr);

  bool AnyCopyFault(const std::string& source, const std::string& target) const;

  // Prepares nothing where a copy rule or budget or an attribute-write rule for the
  // source applies (the archive reset may be written with a copy published ahead), so
  // that the commit copies under the fault; the commit is checked like a copy.
  class FaultyPreparation final : public ForwardingPreparation {
   public:
    explicit FaultyPreparation(FaultInjectingFileSystem& fs)
        : ForwardingPreparation(fs.inner_), fs_(fs) {}
    platform::PrepareResult Prepare(const std::string& source, const std::string& target,
                                    platform::PreparationScope* scope = nullptr) override;
    std::error_code CommitCopy(std::unique_ptr<platform::PreparedCopy> prepared,
                               const std::string& source, const std::string& target,
                               platform::IfReadOnly ifReadOnly) override;

   private:
    FaultInjectingFileSystem& fs_;
  };

  mutable std::mutex mutex_;  // guards rules_, budgets_ and recorded_
  std::vector<Rule> rules_;
  std::vector<Call> recorded_;
  std::vector<CopyBudget> budgets_;
  std::atomic<int> calls_[kFsOpCount] = {};
  std::atomic<int> injected_{0};
  std::atomic<bool> concurrent_{true};
  std::atomic<bool> moveAcross_{false};
  std::atomic<bool> recordOrder_{false};
  std::optional<platform::NameCase> nameCase_;
  FaultyPreparation preparation_{*this};
};

}  // namespace zw::test
