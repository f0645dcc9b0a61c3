// Network drives through GVfs: g_file_mount_enclosing_volume with a GMountOperation
// that answers the password request once, the mounted share's local FUSE folder as
// the target of the letter's link, g_mount_unmount_with_operation for the removal.
// Every call runs on this object's own main context, bounded in time, and calls
// whileWaiting while it waits, so the caller's event loop can paint.
#include <dirent.h>
#include <gio/gio.h>
#include <string.h>
#include <cerrno>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string_view>
#include <vector>

#include "common/platform/services/gvfs_network_drive.h"

#include "common/platform/services/drive_users.h"

namespace zw::platform {

namespace {

// One asynchronous GIO call. It is freed by its completion callback when the waiter
// gave up on it, otherwise by the waiter.
struct PendingCall {
  ~PendingCall() {
    if (result) g_object_unref(result);
    explicit_bzero(password.data(), password.size());
  }
  bool done = false;
  bool abandoned = false;
  GAsyncResult* result = nullptr;
  // The answers of a mount operation.
  std::string user;
  std::string domain;
  std::string password;
  int passwordRequests = 0;
};

void Finished(GObject*, GAsyncResult* result, gpointer data) {
  auto* call = static_cast<PendingCall*>(data);
  if (call->abandoned) {
    delete call;
    return;
  }
  call->result = G_ASYNC_RESULT(g_object_ref(result));
  call->done = true;
}

// A folder that can be opened and read: a stale FUSE entry still answers stat.
bool Listable(const char* path) {
  DIR* folder = ::opendir(path);
  if (!folder) return false;
  errno = 0;
  const bool read = ::readdir(folder) != nullptr || errno == 0;
  ::closedir(folder);
  return read;
}

// The first request gets the credentials; a second means they were refused, and is
// aborted so that a wrong password never loops.
void AskPassword(GMountOperation* op, const char*, const char*, const char*,
                 GAskPasswordFlags flags, gpointer data) {
  auto* call = static_cast<PendingCall*>(data);
  if (++call->passwordRequests > 1) {
    g_mount_operation_reply(op, G_MOUNT_OPERATION_ABORTED);
    return;
  }
  if (call->user.empty() && (flags & G_ASK_PASSWORD_ANONYMOUS_SUPPORTED)) {
    g_mount_operation_set_anonymous(op, TRUE);
  } else {
    g_mount_operation_set_username(op, call->user.c_str());
    if (!call->domain.empty()) g_mount_operation_set_domain(op, call->domain.c_str());
    g_mount_operation_set_password(op, call->password.c_str());
  }
  g_mount_operation_set_password_save(op, G_PASSWORD_SAVE_NEVER);
  g_mount_operation_reply(op, G_MOUNT_OPERATION_HANDLED);
}

// Nobody is there to answer a question (such as an unknown certificate).
void AskQuestion(GMountOperation* op, const char*, const char**, gpointer) {
  g_mount_operation_reply(op, G_MOUNT_OPERATION_ABORTED);
}

struct ErrorDeleter {
  void operator()(GError* error) const { g_error_free(error); }
};
using ErrorPtr = std::unique_ptr<GError, ErrorDeleter>;

struct ObjectDeleter {
  void operator()(gpointer object) const { g_object_unref(object); }
};
template <typename T>
using ObjectPtr = std::unique_ptr<T, ObjectDeleter>;

NetworkResult Failure(const GError* error, bool timedOut) {
  const std::string text = error ? error->message : "";
  if (timedOut) return {NetworkFailure::TimedOut, text};
  if (!error || error->domain != G_IO_ERROR) return {NetworkFailure::Other, text};
  switch (error->code) {
    case G_IO_ERROR_FAILED_HANDLED:
    case G_IO_ERROR_PERMISSION_DENIED:
      return {NetworkFailure::LoginRefused, text};
    case G_IO_ERROR_NOT_SUPPORTED:
      return {NetworkFailure::NotSupported, text};
    case G_IO_ERROR_TIMED_OUT:
      return {NetworkFailure::TimedOut, text};
    default:
      return {NetworkFailure::Unreachable, text};
  }
}

// What GIO lacks for SMB shares: GVfs itself, or its session bus (GIO's default
// VFS is then only the local one), or its SMB backend; empty when smb:// works.
std::string MissingForSmb() {
  GVfs* vfs = g_vfs_get_default();
  const gchar* const* schemes = vfs ? g_vfs_get_supported_uri_schemes(vfs) : nullptr;
  bool smb = false, remote = false;
  for (std::size_t i = 0; schemes && schemes[i]; ++i) {
    const std::string_view scheme = schemes[i];
    smb |= scheme == "smb";
    remote |= scheme != "file" && scheme != "resource";
  }
  if (smb) return {};
  if (remote) return "gvfs-backends";
  GIOExtensionPoint* point = g_io_extension_point_lookup(G_VFS_EXTENSION_POINT_NAME);
  const bool gvfsInstalled = point && g_io_extension_point_get_extension_by_name(point, "gvfs");
  return gvfsInstalled ? "ein D-Bus-Sitzungsbus" : "gvfs, gvfs-backends";
}

std::uint64_t NextSerial() {
  static std::atomic<std::uint64_t> next{0};
  return ++next;
}

}  // namespace

struct GvfsNetworkDrive::Impl {
  explicit Impl(std::chrono::milliseconds callBound)
      : bound(callBound), context(g_main_context_new()) {}
  ~Impl() { g_main_context_unref(context); }

  // Waits for call within the bound; on time-out cancels it and waits a little for the
  // cancellation. False when the call never finished (it is then left to its callback).
  bool Wait(PendingCall* call, GCancellable* cancellable, bool& timedOut, NetworkDrive& owner) {
    GSource* tick = g_timeout_source_new(20);
    g_source_set_callback(
        tick, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr, nullptr);
    g_source_attach(tick, context);
    const gint64 deadline = g_get_monotonic_time() + bound.count() * 1000;
    while (!call->done && g_get_monotonic_time() < deadline) {
      g_main_context_iteration(context, TRUE);
      if (owner.whileWaiting) owner.whileWaiting();
    }
    if (!call->done) {
      timedOut = true;
      g_cancellable_cancel(cancellable);
      const gint64 grace = g_get_monotonic_time() + 2 * G_USEC_PER_SEC;
      while (!call->done && g_get_monotonic_time() < grace) g_main_context_iteration(context, TRUE);
    }
    g_source_destroy(tick);
    g_source_unref(tick);
    if (!call->done) call->abandoned = true;
    return call->done;
  }

  // The root URI of the mount that holds uri, or "" when none does.
  std::string MountRootOf(GFile* file) {
    ObjectPtr<GMount> mount(g_file_find_enclosing_mount(file, nullptr, nullptr));
    if (!mount) return "";
    ObjectPtr<GFile> root(g_mount_get_root(mount.get()));
    char* text = g_file_get_uri(root.get());
    std::string uri = text ? text : "";
    g_free(text);
    return uri;
  }

  // A share mounted again at the FUSE folder of an earlier mount answers with EIO for a
  // moment, until the kernel drops its cached entry; waits for it, within two seconds.
  bool LocalFolderAnswers(const char* path, NetworkDrive& owner) {
    const gint64 deadline = g_get_monotonic_time() + 2 * G_USEC_PER_SEC;
    while (!Listable(path)) {
      if (g_get_monotonic_time() >= deadline) return false;
      g_usleep(20000);
      while (g_main_context_iteration(context, FALSE)) {
      }
      if (owner.whileWaiting) owner.whileWaiting();
    }
    return true;
  }

  void Unmount(const std::string& rootUri, NetworkDrive& owner) {
    ObjectPtr<GFile> root(g_file_new_for_uri(rootUri.c_str()));
    ObjectPtr<GMount> mount(g_file_find_enclosing_mount(root.get(), nullptr, nullptr));
    if (!mount) return;
    auto* call = new PendingCall;
    ObjectPtr<GCancellable> cancellable(g_cancellable_new());
    g_mount_unmount_with_operation(mount.get(), G_MOUNT_UNMOUNT_FORCE, nullptr, cancellable.get(),
                                   Finished, call);
    bool timedOut = false;
    if (!Wait(call, cancellable.get(), timedOut, owner)) return;
    g_mount_unmount_with_operation_finish(mount.get(), call->result, nullptr);
    delete call;
  }

  // Forgets this object's use of the letter; only under DriveUsersLock. True when it was
  // the letter's last user: the caller then removes the link. The mount goes with the
  // last user of any letter on it, and only when a user made it.
  bool Release(const std::string& name, NetworkDrive& owner) {
    const auto it = letters.find(name);
    if (it == letters.end()) return true;
    const std::string root = it->second;
    letters.erase(it);
    DriveUsers state = ReadDriveUsers(name);
    std::erase(state.users, ThisProcessUser(serial));
    WriteDriveUsers(name, state);
    if (!state.users.empty()) return false;
    if (!state.made || state.root != root) return true;
    const std::vector<std::string> others = LettersUsingRoot(root, name);
    if (others.empty()) Unmount(root, owner);
    for (const std::string& other : others) {
      // The letter still on the mount inherits the duty to unmount it.
      DriveUsers theirs = ReadDriveUsers(other);
      theirs.made = true;
      WriteDriveUsers(other, theirs);
    }
    return true;
  }

  // Removes this object's entries from the letters' users, leaving links and mounts.
  void Forget() {
    const DriveUsersLock lock(bound, {});
    if (!lock.Held()) return;
    for (const auto& [name, root] : letters) {
      DriveUsers state = ReadDriveUsers(name);
      std::erase(state.users, ThisProcessUser(serial));
      WriteDriveUsers(name, state);
    }
    letters.clear();
  }

  std::chrono::milliseconds bound;
  GMainContext* context;
  std::map<std::string, std::string> letters;  // this object's link names -> their root URIs
  std::uint64_t serial = NextSerial();         // this object among the process's users
  bool busy = false;
};

GvfsNetworkDrive::GvfsNetworkDrive(std::chrono::milliseconds callBound)
    : impl_(std::make_unique<Impl>(callBound)) {}

GvfsNetworkDrive::~GvfsNetworkDrive() { impl_->Forget(); }

NetworkResult GvfsNetworkDrive::Connect(const std::string& remote, const std::string& localName,
                                        const std::string& user, const std::string& password) {
  if (!DriveLinkName(localName)) return {NetworkFailure::InvalidLetter, ""};
  if (!DriveFolder()) return {NetworkFailure::NoDriveFolder, "XDG_RUNTIME_DIR fehlt"};
  NetworkResult result = WithDriveLock(localName, [&](const std::string& name) {
    // A letter this object holds is connected anew.
    if (impl_->letters.count(name) && impl_->Release(name, *this)) MarkDriveUnconnected(name);
    const auto uri = ShareUri(remote);
    NetworkResult made = uri ? MountAndLink(*uri, name, user, password)
                             : NetworkResult{NetworkFailure::InvalidShare, ""};
    // The letter no longer names what it named before the attempt, unless other
    // runs use it.
    if (!made.Ok() && ReadDriveUsers(name).users.empty()) MarkDriveUnconnected(name);
    return made;
  });
  if (result.failure == NetworkFailure::NotSupported) result.missing = MissingForSmb();
  return result;
}

NetworkResult GvfsNetworkDrive::WithDriveLock(
    const std::string& localName, const std::function<NetworkResult(const std::string&)>& work) {
  const auto name = DriveLinkName(localName);
  if (!name) return {NetworkFailure::InvalidLetter, ""};
  if (impl_->busy) return {NetworkFailure::Other, "busy"};
  impl_->busy = true;
  g_main_context_push_thread_default(impl_->context);
  NetworkResult result;
  {
    const DriveUsersLock lock(impl_->bound, whileWaiting);
    result = lock.Held() ? work(*name)
                         : NetworkResult{NetworkFailure::TimedOut, "Laufwerksordner gesperrt"};
  }
  g_main_context_pop_thread_default(impl_->context);
  impl_->busy = false;
  return result;
}

NetworkResult GvfsNetworkDrive::MountAndLink(const std::string& uri, const std::string& name,
                                             const std::string& user, const std::string& password) {
  ObjectPtr<GFile> file(g_file_new_for_uri(uri.c_str()));
  ObjectPtr<GMountOperation> operation(g_mount_operation_new());
  ObjectPtr<GCancellable> cancellable(g_cancellable_new());
  auto* call = new PendingCall;
  const SplitUser split = SplitDomain(user);
  call->user = split.user;
  call->domain = split.domain;
  call->password = password;
  g_signal_connect(operation.get(), "ask-password", G_CALLBACK(AskPassword), call);
  g_signal_connect(operation.get(), "ask-question", G_CALLBACK(AskQuestion), call);
  g_file_mount_enclosing_volume(file.get(), G_MOUNT_MOUNT_NONE, operation.get(), cancellable.get(),
                                Finished, call);
  bool timedOut = false;
  if (!impl_->Wait(call, cancellable.get(), timedOut, *this)) return Failure(nullptr, timedOut);
  GError* raw = nullptr;
  const bool mountedHere = g_file_mount_enclosing_volume_finish(file.get(), call->result, &raw);
  g_signal_handlers_disconnect_by_data(operation.get(), call);
  delete call;
  if (!mountedHere) {
    ErrorPtr error(raw);
    // Already mounted by this session (another program or an earlier letter): used, not owned.
    if (!g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_ALREADY_MOUNTED))
      return Failure(error.get(), timedOut);
  }

  const std::string root = impl_->MountRootOf(file.get());
  DriveUsers state = ReadDriveUsers(name);
  char* local = g_file_get_path(file.get());
  NetworkResult result;
  if (!state.users.empty() && state.root != root) {
    result = {NetworkFailure::LinkFailed, name + " ist mit einer anderen Freigabe verbunden"};
  } else if (!local || root.empty()) {
    result = {NetworkFailure::NoLocalPath, "GVfs ohne FUSE", "gvfs-fuse"};
  } else if (!impl_->LocalFolderAnswers(local, *this)) {
    result = {NetworkFailure::NoLocalPath, std::string(local) + " antwortet nicht"};
  } else {
    result = MakeDriveLink(name, local);
  }
  g_free(local);
  if (result.Ok()) {
    // Made here, or by a user of the letter still there; a mount found without one
    // existed before and is never unmounted.
    state.made = mountedHere || (!state.users.empty() && state.made);
    state.root = root;
    state.users.push_back(ThisProcessUser(impl_->serial));
    if (!WriteDriveUsers(name, state))
      result = {NetworkFailure::LinkFailed, "Benutzer des Laufwerks nicht gespeichert"};
  }
  if (result.Ok()) {
    result.passwordChecked = mountedHere;
    impl_->letters[name] = root;
  } else if (mountedHere && !root.empty() && LettersUsingRoot(root, "").empty()) {
    impl_->Unmount(root, *this);
  }
  return result;
}

NetworkResult GvfsNetworkDrive::Disconnect(const std::string& localName) {
  return WithDriveLock(localName, [&](const std::string& name) {
    // While another run or program uses the letter, its link and mount stay.
    const bool last = impl_->letters.count(name) ? impl_->Release(name, *this)
                                                 : ReadDriveUsers(name).users.empty();
    if (last && !UnlinkDrive(name)) return NetworkResult{NetworkFailure::LinkFailed, "kein Link"};
    return NetworkResult{};
  });
}

NetworkDrive& SystemNetworkDrive() {
  static GvfsNetworkDrive drive(kNetworkCallBound);
  return drive;
}

}  // namespace zw::platform
