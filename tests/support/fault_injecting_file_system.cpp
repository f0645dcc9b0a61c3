#include "support/fault_injecting_file_system.h"

#include <utility>

#include "common/platform/posix_file_system.h"
#include "common/platform/testing/posix_copy_faults.h"

namespace zw::test {

PathMatch AnyPath() {
  return [](const std::string&) { return true; };
}

PathMatch PathIs(std::string path) {
  return [path = std::move(path)](const std::string& candidate) { return candidate == path; };
}

PathMatch PathContains(std::string fragment) {
  return [fragment = std::move(fragment)](const std::string& candidate) {
    return candidate.find(fragment) != std::string::npos;
  };
}

FaultInjectingFileSystem::FaultInjectingFileSystem(platform::FileSystem& inner)
    : ForwardingFileSystem(inner) {}

void FaultInjectingFileSystem::Fail(FsOp op, std::error_code error, PathMatch match, int nth) {
  const std::lock_guard lock(mutex_);
  rules_.push_back({op, error, std::move(match), nth});
}

void FaultInjectingFileSystem::FailCopyAfter(std::int64_t bytes, PathMatch match,
                                             std::error_code error) {
  const std::lock_guard lock(mutex_);
  budgets_.push_back({bytes, std::move(match), error});
}

void FaultInjectingFileSystem::ClearFaults() {
  const std::lock_guard lock(mutex_);
  rules_.clear();
  budgets_.clear();
}

int FaultInjectingFileSystem::ChangingCalls() const {
  return Calls(FsOp::WriteAttributes) + Calls(FsOp::Copy) + Calls(FsOp::Move) +
         Calls(FsOp::Delete) + Calls(FsOp::RemoveMovedSource) + Calls(FsOp::RemoveFolder) +
         Calls(FsOp::CreateFolders);
}

std::vector<FaultInjectingFileSystem::Call> FaultInjectingFileSystem::RecordedCalls() const {
  const std::lock_guard lock(mutex_);
  return recorded_;
}

void FaultInjectingFileSystem::ResetCounts() {
  for (auto& count : calls_) count = 0;
  injected_ = 0;
  const std::lock_guard lock(mutex_);
  recorded_.clear();
}

namespace {

bool RecordsOrder(FsOp op) {
  switch (op) {
    case FsOp::WriteAttributes:
    case FsOp::Copy:
    case FsOp::Move:
    case FsOp::Delete:
    case FsOp::RemoveFolder:
    case FsOp::CreateFolders:
    case FsOp::Sync:
    case FsOp::RemoveMovedSource:
      return true;
    default:
      return false;
  }
}

}  // namespace

std::error_code FaultInjectingFileSystem::Check(FsOp op, const std::string& path,
                                                const std::string* other) {
  ++calls_[static_cast<std::size_t>(op)];
  const std::lock_guard lock(mutex_);
  if (recordOrder_ && RecordsOrder(op)) recorded_.push_back({op, path});
  for (Rule& rule : rules_) {
    if (rule.op != op || !(rule.match(path) || (other && rule.match(*other)))) continue;
    ++rule.seen;
    if (rule.nth == 0 || rule.seen == rule.nth) {
      ++injected_;
      return rule.error;
    }
  }
  return {};
}

const FaultInjectingFileSystem::CopyBudget* FaultInjectingFileSystem::BudgetFor(
    const std::string& source, const std::string& target) const {
  // Budgets are set before a run and only read during it; a budget stays where it is.
  const std::lock_guard lock(mutex_);
  for (const CopyBudget& budget : budgets_)
    if (budget.match(source) || budget.match(target)) return &budget;
  return nullptr;
}

std::error_code FaultInjectingFileSystem::Transfer(const std::string& source,
                                                   const std::string& target, bool move,
                                                   platform::IfReadOnly ifReadOnly,
                                                   platform::MovedSource* deferred) {
  const CopyBudget* budget = BudgetFor(source, target);
  auto* posix = dynamic_cast<platform::PosixFileSystem*>(&inner_);
  if (!budget && move && moveAcross_) {
    if (!posix) return std::make_error_code(std::errc::cross_device_link);
    return platform::posix::MoveByCopy(source, target, nullptr, ifReadOnly, deferred);
  }
  if (!budget)
    return move ? inner_.MoveFile(source, target, ifReadOnly, deferred)
                : inner_.CopyFile(source, target, ifReadOnly);
  std::error_code ec;
  if (!posix) {
    ec = budget->error;
  } else {
    platform::posix::CopyFaults faults;
    faults.byteBudget = budget->bytes;
    faults.budgetError = budget->error;
    ec = move ? platform::posix::MoveByCopy(source, target, &faults, ifReadOnly, deferred)
              : platform::posix::CopyFileWithFaults(source, target, faults, ifReadOnly);
  }
  if (ec == budget->error) ++injected_;
  return ec;
}

std::error_code FaultInjectingFileSystem::ForEachEntry(
    const std::string& folder, platform::DosBits dosBits,
    const std::function<void(const platform::DirEntry&)>& visit) {
  if (std::error_code ec = Check(FsOp::Enumerate, folder)) return ec;
  return inner_.ForEachEntry(folder, dosBits, visit);
}

std::error_code FaultInjectingFileSystem::ReadAttributes(const std::string& path,
                                                         std::uint32_t& attributes) {
  if (std::error_code ec = Check(FsOp::ReadAttributes, path)) return ec;
  return inner_.ReadAttributes(path, attributes);
}

std::error_code FaultInjectingFileSystem::WriteAttributes(const std::string& path,
                                                          std::uint32_t attributes) {
  if (std::error_code ec = Check(FsOp::WriteAttributes, path)) return ec;
  return inner_.WriteAttributes(path, attributes);
}

std::error_code FaultInjectingFileSystem::CopyFile(const std::string& source,
                                                   const std::string& target,
                                                   platform::IfReadOnly ifReadOnly) {
  if (std::error_code ec = Check(FsOp::Copy, source, &target)) return ec;
  return Transfer(source, target, false, ifReadOnly);
}

bool FaultInjectingFileSystem::AnyCopyFault(const std::string& source,
                                            const std::string& target) const {
  const std::lock_guard lock(mutex_);
  for (const Rule& rule : rules_) {
    if (rule.op == FsOp::Copy && (rule.match(source) || rule.match(target))) return true;
    // The archive reset after the copy, which is written ahead with it.
    if (rule.op == FsOp::WriteAttributes && rule.match(source)) return true;
  }
  for (const CopyBudget& budget : budgets_)
    if (budget.match(source) || budget.match(target)) return true;
  return false;
}

platform::PrepareResult FaultInjectingFileSystem::FaultyPreparation::Prepare(
    const std::string& source, const std::string& target, platform::PreparationScope* scope) {
  if (fs_.AnyCopyFault(source, target)) return {};
  return Inner().Prepare(source, target, scope);
}

std::error_code FaultInjectingFileSystem::FaultyPreparation::CommitCopy(
    std::unique_ptr<platform::PreparedCopy> prepared, const std::string& source,
    const std::string& target, platform::IfReadOnly ifReadOnly) {
  if (std::error_code ec = fs_.Check(FsOp::Copy, source, &target)) return ec;
  if (!prepared) return fs_.Transfer(source, target, false, ifReadOnly);
  return Inner().Commit(std::move(prepared), source, target, ifReadOnly);
}

std::error_code FaultInjectingFileSystem::MoveFile(const std::string& source,
                                                   const std::string& target,
                                                   platform::IfReadOnly ifReadOnly,
                                                   platform::MovedSource* deferred) {
  if (deferred) *deferred = {};
  if (std::error_code ec = Check(FsOp::Move, source, &target)) return ec;
  return Transfer(source, target, true, ifReadOnly, deferred);
}

std::error_code FaultInjectingFileSystem::RemoveMovedSource(const platform::MovedSource& moved) {
  if (std::error_code ec = Check(FsOp::RemoveMovedSource, moved.source, &moved.target)) return ec;
  return inner_.RemoveMovedSource(moved);
}

std::error_code FaultInjectingFileSystem::SyncFileSystemOf(const std::string& path) {
  if (std::error_code ec = Check(FsOp::Sync, path)) return ec;
  return inner_.SyncFileSystemOf(path);
}

std::error_code FaultInjectingFileSystem::DeleteFile(const std::string& path,
                                                     platform::IfReadOnly ifReadOnly) {
  if (std::error_code ec = Check(FsOp::Delete, path)) return ec;
  return inner_.DeleteFile(path, ifReadOnly);
}

std::error_code FaultInjectingFileSystem::RemoveFolder(const std::string& path) {
  if (std::error_code ec = Check(FsOp::RemoveFolder, path)) return ec;
  return inner_.RemoveFolder(path);
}

std::error_code FaultInjectingFileSystem::CreateFolders(const std::string& path) {
  if (std::error_code ec = Check(FsOp::CreateFolders, path)) return ec;
  return inner_.CreateFolders(path);
}

bool FaultInjectingFileSystem::FolderExists(const std::string& path) {
  if (Check(FsOp::FolderExists, path)) return false;
  return inner_.FolderExists(path);
}

bool FaultInjectingFileSystem::FileExists(const std::string& path) {
  if (Check(FsOp::FileExists, path)) return false;
  return inner_.FileExists(path);
}

platform::NameCase FaultInjectingFileSystem::NameCaseOf(const std::string& path) {
  return nameCase_ ? *nameCase_ : inner_.NameCaseOf(path);
}

}  // namespace zw::test
