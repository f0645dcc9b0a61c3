#include "support/swapping_file_system.h"

#include <fcntl.h>
#include <stdio.h>  // renameat2
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>

namespace zw::test {

SwappingFileSystem::SwappingFileSystem(FsOp op, std::string fragment, std::string folder,
                                       std::string linkTo, platform::FileSystem& inner)
    : ForwardingFileSystem(inner),
      op_(op),
      fragment_(std::move(fragment)),
      folder_(std::move(folder)),
      linkTo_(std::move(linkTo)) {
  while (folder_.size() > 1 && folder_.back() == '/') folder_.pop_back();
}

void SwappingFileSystem::At(FsOp op, const std::string& path, const std::string& other) {
  if (op != op_) return;
  if (path.find(fragment_) == std::string::npos && other.find(fragment_) == std::string::npos)
    return;
  if (swapped_.exchange(true)) return;
  // The link takes the folder's place in one step: with the folder moved aside first,
  // another thread of the run could make the missing folder anew in between.
  const std::string link = folder_ + ".link";
  if (::symlink(linkTo_.c_str(), link.c_str()) != 0 ||
      ::renameat2(AT_FDCWD, link.c_str(), AT_FDCWD, folder_.c_str(), RENAME_EXCHANGE) != 0 ||
      std::rename(link.c_str(), (folder_ + ".away").c_str()) != 0)
    ADD_FAILURE() << "cannot swap " << folder_;
}

std::error_code SwappingFileSystem::ForEachEntry(
    const std::string& f, platform::DosBits d,
    const std::function<void(const platform::DirEntry&)>& v) {
  At(FsOp::Enumerate, f);
  return inner_.ForEachEntry(f, d, v);
}

std::error_code SwappingFileSystem::ReadAttributes(const std::string& p, std::uint32_t& a) {
  At(FsOp::ReadAttributes, p);
  return inner_.ReadAttributes(p, a);
}

std::error_code SwappingFileSystem::WriteAttributes(const std::string& p, std::uint32_t a) {
  At(FsOp::WriteAttributes, p);
  return inner_.WriteAttributes(p, a);
}

std::error_code SwappingFileSystem::CopyFile(const std::string& s, const std::string& t,
                                             platform::IfReadOnly ifReadOnly) {
  At(FsOp::Copy, s, t);
  return inner_.CopyFile(s, t, ifReadOnly);
}

std::error_code SwappingFileSystem::SwappingPreparation::CommitCopy(
    std::unique_ptr<platform::PreparedCopy> p, const std::string& s, const std::string& t,
    platform::IfReadOnly ifReadOnly) {
  fs_.At(FsOp::Copy, s, t);
  return Inner().Commit(std::move(p), s, t, ifReadOnly);
}

std::error_code SwappingFileSystem::SwappingPreparation::Publish(platform::PreparedCopy& p,
                                                                 const std::string& s,
                                                                 const std::string& t,
                                                                 bool& published) {
  fs_.At(FsOp::Copy, s, t);
  return Inner().Publish(p, s, t, published);
}

std::error_code SwappingFileSystem::SwappingPreparation::WriteSourceAttributes(
    platform::PreparedCopy& p, const std::string& s, std::uint32_t a) {
  fs_.At(FsOp::WriteAttributes, s);
  return Inner().WriteSourceAttributes(p, s, a);
}

std::error_code SwappingFileSystem::MoveFile(const std::string& s, const std::string& t,
                                             platform::IfReadOnly ifReadOnly,
                                             platform::MovedSource* deferred) {
  At(FsOp::Move, s, t);
  return inner_.MoveFile(s, t, ifReadOnly, deferred);
}

std::error_code SwappingFileSystem::DeleteFile(const std::string& p,
                                               platform::IfReadOnly ifReadOnly) {
  At(FsOp::Delete, p);
  return inner_.DeleteFile(p, ifReadOnly);
}

std::error_code SwappingFileSystem::RemoveFolder(const std::string& p) {
  At(FsOp::RemoveFolder, p);
  return inner_.RemoveFolder(p);
}

std::error_code SwappingFileSystem::CreateFolders(const std::string& p) {
  At(FsOp::CreateFolders, p);
  return inner_.CreateFolders(p);
}

}  // namespace zw::test
