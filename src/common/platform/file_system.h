#pragma once
// Everything the engine asks of the file system. Every operation reports by result,
// never by exception. Paths are absolute, with "/" separators.
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace zw::platform {

class CopyPreparation;

// DOS attribute bits as the tables keep them.
enum Attribute : std::uint32_t {
  kReadOnly = 1,
  kHidden = 2,
  kSystem = 4,
  kDirectory = 16,
  kArchive = 32,
  // Set by the scan on symbolic links (as Windows marks them); never written.
  kReparsePoint = 1024,
  // Set by the scan on FIFOs, sockets and device nodes, which no table takes in (reading
  // them would block or make no sense); never written.
  kSpecialFile = 2048,
  // Set by the scan on regular files with more than one name (hard links); never written.
  kSeveralLinks = 4096,
};

enum class EntryKind : std::uint8_t { File, Directory, Symlink, Other };

// How a file system compares names: byte for byte, or without regard to case (as
// vfat, exFAT, SMB shares and casefold folders do).
enum class NameCase : std::uint8_t { Sensitive, Insensitive };

// What a file system keeps of a file, where copies and the comparison of times depend
// on it. The defaults are those of a native Linux file system (ext4, xfs, btrfs, tmpfs).
struct FileSystemProperties {
  std::string type;                   // the kind, for the log ("exfat", "vfat", "smb", ...)
  std::int64_t timeResolutionNs = 1;  // modification times are kept in whole steps of this
  std::int64_t earliestYear = 0;      // and only in these years (local time); 0: any
  std::int64_t latestYear = 0;
  bool userXattrs = true;  // user.* extended attributes
  bool acls = true;        // POSIX ACLs
  NameCase nameCase = NameCase::Sensitive;
  bool operator==(const FileSystemProperties&) const = default;
};
// Whether a file system keeps what a native Linux one keeps (its type aside).
bool IsNative(const FileSystemProperties& properties);

// Whether an enumeration reads the DOS bits kept in an extended attribute (system,
// archive and the hidden bit beyond a leading dot), one extra read per entry. Skipped,
// an entry reports read-only and the leading-dot hidden bit only.
enum class DosBits : std::uint8_t { Read, Skip };

// Failures of this layer that have no errno of their own.
enum class FileSystemError {
  // The source was written to while it was being copied; the target was left as it was.
  SourceChanged = 1,
  // The copy a move made is no longer under the target's name, so its source stays.
  MovedCopyGone = 2,
};
const std::error_category& FileSystemCategory();
std::error_code make_error_code(FileSystemError error);

// What an operation does with a target (or, for a deletion, a file) that is read-only:
// refuses it, as the platform refuses to overwrite or delete such a file, or goes
// ahead by the name alone: the name then stands for the new file, or for nothing,
// while the old file's mode and content stay as they are wherever else it is linked.
// A read-only file is never made writable first.
enum class IfReadOnly : std::uint8_t { Refuse, Proceed };

// The version of a source file that a copy read, as fstat of the open source gave it.
// Clearing the archive bit for it marks that version as backed up, not whatever the
// path holds by the time the bit is written.
struct CopiedVersion {
  bool known = false;  // not for a link, nor from a file system that does not tell
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::timespec mtime{};
  std::int64_t size = 0;
};

// A move across file systems whose copy has its target's name while the source still
// exists: RemoveMovedSource removes the source once the copy is durable.
struct MovedSource {
  std::string source;
  std::string target;
  CopiedVersion copied;  // the source as it was copied
  CopiedVersion placed;  // the copy as it got the target's name
  bool Pending() const { return !source.empty(); }
};

// One entry of a folder, as enumeration reports it (links are not followed: a
// symbolic link is reported with its own size and time).
struct DirEntry {
  std::string_view name;  // valid only during the callback
  EntryKind kind = EntryKind::File;
  std::uint32_t attributes = 0;  // includes kDirectory for folders
  std::int64_t size = 0;
  std::timespec mtime{};
};

// A folder as its file system knows it.
struct FolderId {
  std::uint64_t device = 0, inode = 0;
  bool operator==(const FolderId&) const = default;
};

// Where a folder stands among the folders of the system, by identity rather than by
// name (another spelling, a link, a bind mount of the same folder all share it): the
// folders that hold it (itself first), and the folders its tree takes in (itself and
// every folder mounted beneath it). One tree lies in another when its holders meet
// the other's reach.
struct FolderPlace {
  std::vector<FolderId> holders;
  std::vector<FolderId> reach;
};

// The roots of one run: its chosen source and destination folders, opened once when
// the run begins (see FileSystem::AnchorRoots) and held for as long as the object
// lives. A RootedFileSystem made over them resolves every path under either folder
// beneath its handle; nothing else in the process sees them.
class RunRoots {
 public:
  virtual ~RunRoots() = default;
  // Creates the destination folder where it does not exist yet and moves the lock
  // from its nearest existing ancestor onto it; resource_unavailable_try_again when
  // another run holds it. By default nothing.
  virtual std::error_code HoldDestination() { return {}; }
  // The open handle of the root that holds path (the deepest of the run's roots
  // that path names or lies in) and path relative to it, empty for the root itself;
  // false when path lies in none. By default none.
  virtual bool Holds(std::string_view path, int& root, std::string_view& relative) const {
    return false;
  }
};

// What tells one state of a file's content from another for an archive state kept
// outside the file: modification time, size and inode number. The inode is 0 where
// the file system keeps no lasting inode numbers (vfat, exFAT and FUSE mounts number
// their files afresh at every mount).
struct FileStamp {
  std::int64_t mtimeNs = 0;
  std::int64_t size = 0;
  std::uint64_t inode = 0;
  bool operator==(const FileStamp&) const = default;
};

// Where a folder lives, independently of where its file system is mounted: the file
// system's identity (its UUID where the system lists one, else its device number) and
// the folder's path below that file system's root, without leading or trailing "/".
struct FileSystemPlace {
  std::string identity;
  std::string folder;
};

struct AnchorResult {
  std::error_code error;      // resource_unavailable_try_again: another run holds the destination
  bool sourceFailed = false;  // the error concerns the source folder
  std::unique_ptr<RunRoots> roots;  // null when the file system anchors nothing
};

// A call added here is also handed on by RootedFileSystem (and the tests' forwarding
// doubles), or a double's version of it would be bypassed beneath a run's roots.
class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // Calls visit for every entry of folder except "." and "..", in the order the
  // file system returns them. With DosBits::Skip the DOS bits kept in an extended
  // attribute may be left out (reading them anyway is always correct, only slower).
  // An error means the folder could not be read (entries reported before a failure
  // stay reported).
  virtual std::error_code ForEachEntry(const std::string& folder, DosBits dosBits,
                                       const std::function<void(const DirEntry&)>& visit) = 0;
  // Whether calls may come from several threads at once. Scans and copies run on
  // worker threads only over a file system that allows it.
  virtual bool SupportsConcurrentCalls() const;

  virtual std::error_code ReadAttributes(const std::string& path, std::uint32_t& attributes) = 0;
  // Writes read-only, hidden, system and archive; other bits are ignored.
  virtual std::error_code WriteAttributes(const std::string& path, std::uint32_t attributes) = 0;

  // Copies content, modification time, permission bits, user extended attributes and
  // DOS attributes through a temporary file renamed over target. A read-only target
  // is handled as ifReadOnly says. A failure leaves an existing target untouched.
  virtual std::error_code CopyFile(const std::string& source, const std::string& target,
                                   IfReadOnly ifReadOnly = IfReadOnly::Refuse) = 0;
  // CopyFile that also tells which version of the source it copied. By default
  // CopyFile, the version unknown.
  virtual std::error_code CopyFileWithVersion(const std::string& source, const std::string& target,
                                              IfReadOnly ifReadOnly, CopiedVersion& copied) {
    copied = {};
    return CopyFile(source, target, ifReadOnly);
  }
  // WriteAttributes on the source of a copy: a cleared archive bit marks the version
  // copied (where known) as backed up, and a source that is no longer that version
  // keeps the bit set. By default WriteAttributes.
  virtual std::error_code WriteCopiedSourceAttributes(const std::string& source,
                                                      std::uint32_t attributes,
                                                      const CopiedVersion& copied) {
    return WriteAttributes(source, attributes);
  }
  // The version of the entry at path as it is now (not followed when a link). By
  // default unknown.
  virtual std::error_code VersionOf(const std::string& path, CopiedVersion& version) {
    version = {};
    return std::make_error_code(std::errc::function_not_supported);
  }
  // Makes target another name of the file at existing, replacing a target as CopyFile
  // would (ifReadOnly alike); existing must still be the version given. A file system
  // without hard links answers as link() does (EPERM, EXDEV, EMLINK, ...). By default
  // unsupported.
  virtual std::error_code LinkFile(const std::string& existing, const CopiedVersion& version,
                                   const std::string& target, IfReadOnly ifReadOnly) {
    return std::make_error_code(std::errc::function_not_supported);
  }
  // The copies written ahead that this file system offers (see CopyPreparation), or
  // null. By default null.
  virtual CopyPreparation* Preparation() { return nullptr; }
  // Renames, replacing target; across file systems copies as CopyFile does and
  // removes the source only once the copy is complete and durable. A read-only target
  // is handled as ifReadOnly says. Without deferred, the source is removed at once
  // after SyncFileSystemOf the target's folder; with deferred, a move across file
  // systems leaves the source in place and describes it there (Pending), for the
  // caller to remove with RemoveMovedSource after one sync for many moves. A rename
  // leaves deferred empty: the file is the same on disk whatever the order of writes.
  virtual std::error_code MoveFile(const std::string& source, const std::string& target,
                                   IfReadOnly ifReadOnly = IfReadOnly::Refuse,
                                   MovedSource* deferred = nullptr) = 0;
  // Removes the source of a deferred move, provided its copy is still under the
  // target's name (FileSystemError::MovedCopyGone otherwise) and the source still is
  // the file that was copied, unchanged (FileSystemError::SourceChanged otherwise).
  // By default deletes the source.
  virtual std::error_code RemoveMovedSource(const MovedSource& moved) {
    return DeleteFile(moved.source, IfReadOnly::Proceed);
  }
  // Writes everything the file system holding the folder path keeps in memory to its
  // disk (syncfs), so that what was copied there survives a power cut. The folder
  // must exist. By default there is nothing to write.
  virtual std::error_code SyncFileSystemOf(const std::string& path) { return {}; }
  // Gives the entry at path the name newName in its folder, never in place of another
  // entry (errc::file_exists when one of that name exists). newName may be another
  // spelling of the entry's own name on a case-insensitive file system (a change of
  // case): the folder then lists the entry as newName. By default unsupported.
  virtual std::error_code RenameEntry(const std::string& path, std::string_view newName);
  // Deletes a file (not a folder); a read-only file is handled as ifReadOnly says.
  virtual std::error_code DeleteFile(const std::string& path,
                                     IfReadOnly ifReadOnly = IfReadOnly::Refuse) = 0;
  // Removes an empty folder.
  virtual std::error_code RemoveFolder(const std::string& path) = 0;
  // Gives the folder target the mode, POSIX ACLs (access and default), owner and group
  // (when run as root) and times of the folder source, as cp -a does; what target's file
  // system cannot keep is left out without failing. Called once target's content is
  // complete, since each entry made in a folder moves its time. By default nothing.
  virtual std::error_code CopyFolderAttributes(const std::string& source,
                                               const std::string& target) {
    return {};
  }
  // A target folder and the source folder whose attributes it takes, relative to their
  // roots, each ending in "/".
  struct FolderAttributePair {
    std::string_view source, target;
  };
  // CopyFolderAttributes for each pair of folders below sourceRoot and targetRoot (both
  // ending in "/"), in the order given; failed is called with the index and the error
  // of each pair that failed. By default each target is named by its whole path; a file
  // system may walk from one folder to the next instead, which makes a deep tree in
  // depth-first order (each folder after what it holds) linear.
  virtual void CopyFolderAttributesOf(
      const std::string& sourceRoot, const std::string& targetRoot,
      std::span<const FolderAttributePair> folders,
      const std::function<void(std::size_t, std::error_code)>& failed);
  // Creates a folder with all missing parents.
  virtual std::error_code CreateFolders(const std::string& path) = 0;

  // Opens the chosen source and destination folders once, following links (the
  // chosen folders may be links; one that does not exist yet is stood for by its
  // nearest existing ancestor), and locks the destination's handle exclusively (flock;
  // nothing is written). Through a RootedFileSystem over the result's roots, every
  // path under either folder is resolved beneath its handle without following any
  // link and whatever its length, so a folder swapped for a link fails the operation
  // instead of redirecting it. By default nothing is anchored or locked.
  virtual AnchorResult AnchorRoots(const std::string& sourceFolder, const std::string& destFolder) {
    return {};
  }

  // Where folder stands (see FolderPlace), read beneath the run's roots when called
  // through a RootedFileSystem: a folder swapped for a link fails instead of answering for its
  // target. A folder that does not exist yet stands where its nearest existing
  // ancestor does and takes in nothing. By default the answer of the real file system.
  virtual std::error_code PlaceOf(const std::string& folder, FolderPlace& place);

  // Whether path is a folder (links followed).
  virtual bool FolderExists(const std::string& path) = 0;
  // Whether path exists and is not a folder (a link counts as itself).
  virtual bool FileExists(const std::string& path) = 0;

  // How the file system holding path compares names; a path that does not exist is
  // judged by its nearest existing folder. Writes nothing. By default the answer of
  // the real file system.
  virtual NameCase NameCaseOf(const std::string& path);
  // The stamp of the file at path (a link counts as itself). By default as the real
  // file system reports it.
  virtual std::error_code StampOf(const std::string& path, FileStamp& stamp);
  // Where the folder at path lives; a folder that does not exist yet is placed on the
  // file system of its nearest existing folder. By default as the real file system
  // answers.
  virtual std::error_code PlaceOf(const std::string& path, FileSystemPlace& place);
  // What the file system holding folder keeps (see FileSystemProperties); a folder that
  // does not exist yet is judged by its nearest existing ancestor. Writes nothing. By
  // default the answer of the real file system, with NameCaseOf's case rule.
  virtual FileSystemProperties PropertiesOf(const std::string& folder);
  // path with every symbolic link and "."/".." resolved; a tail that does not exist
  // yet is appended as written. By default as the real file system resolves it.
  virtual std::error_code ResolvePath(const std::string& path, std::string& resolved);
};

// The process's real file system.
FileSystem& RealFileSystem();

// Whether name is that of a temporary file the real file system's copy writes
// beside its target: a leftover, once no run uses the folder (a process killed at
// the moment of a replacement leaves one behind).
bool IsCopyTempName(std::string_view name);

}  // namespace zw::platform

template <>
struct std::is_error_code_enum<zw::platform::FileSystemError> : std::true_type {};
