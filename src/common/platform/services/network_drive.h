#pragma once
// Network drives: an SMB share mounted for the program's lifetime and named by a
// drive letter. A letter is a stable local path, $XDG_RUNTIME_DIR/zwilling/<letter>,
// a symbolic link to the mounted share's local folder, so a job can name the share
// by a path that does not change between starts. The mount itself is a user-level
// GVfs mount; credentials travel only through the mount operation, never through an
// argument list or the environment. Tests use a fake of NetworkDrive.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace zw::platform {

enum class NetworkFailure : std::uint8_t {
  None,
  InvalidShare,   // neither \\Server\Share nor smb://Server/Share
  InvalidLetter,  // no usable name for the link
  NoDriveFolder,  // no $XDG_RUNTIME_DIR, or the drive folder cannot be made
  NotSupported,   // no session bus or no GVfs
  LoginRefused,   // wrong user or password (asked once only)
  Unreachable,    // server refused, unknown or share missing
  TimedOut,       // no answer within the bound
  NoLocalPath,    // mounted, but without a local folder (no FUSE)
  LinkFailed,     // the letter's link cannot be made (a real file or folder is there)
  Other,
};

struct NetworkResult {
  NetworkResult(NetworkFailure f = NetworkFailure::None, std::string d = {}, std::string m = {})
      : failure(f), detail(std::move(d)), missing(std::move(m)) {}
  NetworkFailure failure = NetworkFailure::None;
  std::string detail;  // the platform's own text; never holds a password
  // What the system lacks for network drives, as the packages to install
  // ("gvfs-fuse"); empty when nothing is known to be missing.
  std::string missing;
  // False when the share was found mounted already, so the server never saw the password.
  bool passwordChecked = true;
  bool Ok() const { return failure == NetworkFailure::None; }
};

class NetworkDrive {
 public:
  virtual ~NetworkDrive() = default;
  // Mounts the share named by remote (UNC or smb:// URI, a port allowed) with the
  // user ("DOMAIN\user" and "DOMAIN;user" pass the domain) and the password, and
  // points the letter named by localName at it, replacing the letter's old link.
  virtual NetworkResult Connect(const std::string& remote, const std::string& localName,
                                const std::string& user, const std::string& password) = 0;
  // Ends this object's use of the letter. A letter is shared by every run and program
  // instance of the session that connected it; the last user removes its link (it
  // then leads nowhere, see MarkDriveUnconnected) and unmounts the share when one of
  // the users mounted it and no other letter uses it; never a mount that existed
  // before. A failed Connect leaves the letter leading nowhere too, unless others use it.
  virtual NetworkResult Disconnect(const std::string& localName) = 0;

  // Called again and again while a call waits for the server (about every 20 ms), so
  // a user interface can paint.
  std::function<void()> whileWaiting;
};

// The GVfs implementation, with the bound of one call for a server that never answers.
inline constexpr std::chrono::milliseconds kNetworkCallBound{20000};
NetworkDrive& SystemNetworkDrive();

// The smb:// URI of a share text: "\\Server\Share[\Folder...]" (a port as
// "Server:445") or an smb:// URI, which is taken as it is. nullopt for anything else.
std::optional<std::string> ShareUri(std::string_view remote);

struct SplitUser {
  std::string domain;
  std::string user;
};
// "DOMAIN\user" and "DOMAIN;user" name a domain; otherwise there is none.
SplitUser SplitDomain(std::string_view user);

// The link's file name for a drive letter text: upper case, a trailing ":" dropped
// ("z:" -> "Z"). nullopt when nothing usable is left or the text could name
// another folder ("/", "..", control characters).
std::optional<std::string> DriveLinkName(std::string_view localName);
// $XDG_RUNTIME_DIR/zwilling, or nullopt without a runtime folder.
std::optional<std::string> DriveFolder();
// The full path of the letter's link, nullopt as for the two above.
std::optional<std::string> DrivePath(std::string_view localName);

// Points the letter's link at target, atomically replacing an older link; a real
// file or folder of that name is never replaced. Creates the drive folder (0700).
NetworkResult MakeDriveLink(std::string_view localName, const std::string& target);
// Points the letter at kUnconnectedTarget, where nothing can be read or made (ENOTDIR,
// even for root), so that a job naming an unconnected letter fails instead of writing
// its backup into the runtime folder. A real file or folder of that name stays.
bool MarkDriveUnconnected(std::string_view localName);
// The removal of a letter: an existing link then leads nowhere; where no letter is,
// nothing is made. False when a real file or folder has the letter's name.
bool UnlinkDrive(std::string_view localName);
inline constexpr const char* kUnconnectedTarget = "/dev/null/Netzwerklaufwerk nicht verbunden";

}  // namespace zw::platform
