#pragma once
// Copies written ahead: what a file system offers (FileSystem::Preparation) when the
// content of later files can be written on worker threads while a run makes each copy
// visible in its own order. Every operation reports by result, never by exception.
#include <cstdint>
#include <memory>
#include <string>
#include <system_error>

#include "common/platform/file_system.h"

namespace zw::platform {

class CopyPreparation;

// What a preparation hands out and takes back: each handle knows its maker, which
// alone can use it (see CopyPreparation::Own).
class PreparationHandle {
 public:
  explicit PreparationHandle(const CopyPreparation& maker) : maker_(&maker) {}
  virtual ~PreparationHandle() = default;
  PreparationHandle(const PreparationHandle&) = delete;
  PreparationHandle& operator=(const PreparationHandle&) = delete;
  bool MadeBy(const CopyPreparation& preparation) const { return maker_ == &preparation; }

 private:
  const CopyPreparation* maker_;
};

// A copy written ahead but not yet visible under its target name (see Prepare).
class PreparedCopy : public PreparationHandle {
 public:
  using PreparationHandle::PreparationHandle;
};

// What one thread that prepares copies one after another keeps between them (the
// folders it read from and wrote into last, open), for as long as it holds the scope.
class PreparationScope : public PreparationHandle {
 public:
  using PreparationHandle::PreparationHandle;
};

struct PrepareResult {
  std::error_code error;                   // the preparation failed; the commit then copies
  std::unique_ptr<PreparedCopy> prepared;  // null: nothing prepared, the commit copies
};

// A copy in two steps. Prepare makes nothing visible and may fail or prepare nothing;
// the commit must then act as CopyFile does at that moment, as it must when the
// source changed since the preparation or the target turned read-only. Dropping a
// prepared copy leaves no trace, unless it was published (see Publish). A handle that
// another preparation made counts as nothing prepared.
class CopyPreparation {
 public:
  virtual ~CopyPreparation() = default;
  CopyPreparation() = default;
  CopyPreparation(const CopyPreparation&) = delete;
  CopyPreparation& operator=(const CopyPreparation&) = delete;

  // A scope for one thread's preparations, or null; a thread that prepares many copies
  // passes the same scope to each.
  virtual std::unique_ptr<PreparationScope> NewScope() = 0;
  virtual PrepareResult Prepare(const std::string& source, const std::string& target,
                                PreparationScope* scope = nullptr) = 0;
  // Makes the copy visible under target, as CopyFileWithVersion would copy (copied
  // receives the version of the source copied).
  virtual std::error_code CommitWithVersion(std::unique_ptr<PreparedCopy> prepared,
                                            const std::string& source, const std::string& target,
                                            IfReadOnly ifReadOnly, CopiedVersion& copied) = 0;
  std::error_code Commit(std::unique_ptr<PreparedCopy> prepared, const std::string& source,
                         const std::string& target, IfReadOnly ifReadOnly = IfReadOnly::Refuse) {
    CopiedVersion copied;
    return CommitWithVersion(std::move(prepared), source, target, ifReadOnly, copied);
  }
  // Makes a prepared copy visible before its turn, but only as a new file: nothing of
  // target's name exists (whether the source changed since is IsCurrent's question,
  // asked where the copy is taken). published tells whether it is now visible; if
  // not, the copy stays prepared for the commit, unless an error is returned:
  // errc::no_such_file_or_directory when target's folder does not exist (the copy
  // stays prepared), any other error spends it.
  virtual std::error_code Publish(PreparedCopy& prepared, const std::string& source,
                                  const std::string& target, bool& published) = 0;
  // Takes back a copy that Publish made visible: removes target while it is still
  // that copy.
  virtual std::error_code Withdraw(PreparedCopy& prepared, const std::string& target) = 0;
  // Whether the source of a published copy is still as it was copied (or as
  // WriteSourceAttributes left it): a copy made now would be the same.
  virtual bool IsCurrent(PreparedCopy& prepared) = 0;
  // WriteCopiedSourceAttributes on the source of a published copy, with the version
  // it copied, after which the source counts as it is then for IsCurrent.
  virtual std::error_code WriteSourceAttributes(PreparedCopy& prepared, const std::string& source,
                                                std::uint32_t attributes) = 0;

 protected:
  // handle as the type this preparation makes its handles of (Handle), or null when
  // another preparation made it. A preparation makes one type of copy and one of scope.
  template <typename Handle>
  Handle* Own(PreparationHandle* handle) const {
    return handle && handle->MadeBy(*this) ? static_cast<Handle*>(handle) : nullptr;
  }
};

}  // namespace zw::platform
