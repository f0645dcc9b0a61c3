#include "support/network_session.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gio/gio.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <thread>

#include "support/child_process.h"

// LeakSanitizer, in sanitizer builds: GIO leaves a few bytes unfreed on the error
// paths of a GVfs mount (an already mounted share, a refused login). Its frames have
// no frame pointers, so the fast unwinder sees only glib's allocator; leaks made
// through it are not ours to mend, and the program's own allocations stay checked.
#ifdef __SANITIZE_ADDRESS__
extern "C" const char* __lsan_default_suppressions() { return "leak:g_malloc0\n"; }
#endif

namespace zw::test {

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

bool WaitFor(const std::function<bool()>& ready, std::chrono::milliseconds bound) {
  const auto end = Clock::now() + bound;
  while (Clock::now() < end) {
    if (ready()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return ready();
}

// A loopback TCP socket on a free port; listening when listen is set.
int LoopbackSocket(int& port, bool listening) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
      (listening && ::listen(fd, 16) != 0) ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    if (fd >= 0) ::close(fd);
    return -1;
  }
  port = ntohs(address.sin_port);
  return fd;
}

bool Accepts(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return ok;
}

// Starts program in a session (and process group) of its own, output into log,
// stdin from the text when given. The pid, or -1.
pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& env,
            const std::string& log, const std::string* input = nullptr) {
  std::vector<std::string> a = args, e = env;
  std::vector<char*> argv = CStringArray(a), envp = CStringArray(e);
  int pipeFds[2] = {-1, -1};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (input && ::pipe2(pipeFds, O_CLOEXEC) == 0) {
    posix_spawn_file_actions_adddup2(&actions, pipeFds[0], 0);
  } else {
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  }
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (pipeFds[0] >= 0) {
    ::close(pipeFds[0]);
    if (pid > 0 && !input->empty()) (void)!::write(pipeFds[1], input->data(), input->size());
    ::close(pipeFds[1]);
  }
  return pid;
}

int WaitExit(pid_t pid) {
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool NameOnBus(const std::string& address, const char* name) {
  GDBusConnection* connection = g_dbus_connection_new_for_address_sync(
      address.c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, nullptr);
  if (!connection) return false;
  GVariant* reply = g_dbus_connection_call_sync(
      connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
      "NameHasOwner", g_variant_new("(s)", name), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE,
      2000, nullptr, nullptr);
  gboolean owned = FALSE;
  if (reply) {
    g_variant_get(reply, "(b)", &owned);
    g_variant_unref(reply);
  }
  g_dbus_connection_close_sync(connection, nullptr, nullptr);
  g_object_unref(connection);
  return owned;
}

void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

std::unique_ptr<NetworkSession>& Instance() {
  static std::unique_ptr<NetworkSession> session;
  return session;
}

}  // namespace

NetworkSession* NetworkSession::Get(std::string& whyNot, Fuse fuse) {
  static bool tried = false;
  static std::string reason;
  if (!tried) {
    tried = true;
    std::unique_ptr<NetworkSession> session(new NetworkSession);
    if (session->Start(reason, fuse)) Instance() = std::move(session);
  }
  if (Instance() && Instance()->fuse_ != fuse) {
    whyNot = "this process already runs a session of the other kind";
    return nullptr;
  }
  whyNot = reason;
  return Instance().get();
}

NetworkSession::~NetworkSession() { Stop(); }

std::string NetworkSession::Unc() const {
  return "\\\\127.0.0.1:" + std::to_string(port_) + "\\share";
}
std::string NetworkSession::ClosedPortUnc() const {
  return "\\\\127.0.0.1:" + std::to_string(closedPort_) + "\\share";
}
std::string NetworkSession::SilentServerUnc() const {
  return "\\\\127.0.0.1:" + std::to_string(silentPort_) + "\\share";
}

bool NetworkSession::Start(std::string& whyNot, Fuse fuse) {
  fuse_ = fuse;
  const int device = fuse == Fuse::On ? ::open("/dev/fuse", O_RDWR | O_CLOEXEC) : -2;
  if (device == -1) {
    whyNot = "no usable /dev/fuse: GVfs mounts have no local folder here";
    return false;
  }
  if (device >= 0) ::close(device);
  for (const char* program :
       {"/usr/sbin/smbd", "/usr/bin/smbpasswd", "/usr/bin/dbus-daemon",
        "/usr/bin/gnome-keyring-daemon", "/usr/libexec/gvfsd-smb", "/usr/libexec/gvfsd-fuse"}) {
    if (::access(program, X_OK) != 0) {
      whyNot = std::string(program) + " is missing (scripts/install-deps.sh installs it)";
      return false;
    }
  }
  const passwd* account = ::getpwuid(::geteuid());
  if (!account) {
    whyNot = "the current account has no name";
    return false;
  }
  user_ = account->pw_name;
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/zw-net-XXXXXX";
  if (!::mkdtemp(pattern.data())) {
    whyNot = "no temporary folder";
    return false;
  }
  root_ = pattern;
  share_ = root_ + "/share";
  runtime_ = root_ + "/run";
  const std::string state = root_ + "/samba", home = root_ + "/home";
  for (const auto& folder : {share_, runtime_, state, home}) ::mkdir(folder.c_str(), 0700);

  // The closed port stays bound without listening while the session lasts, so that
  // it refuses connections and neither this server nor another test's can take it.
  closedSocket_ = LoopbackSocket(closedPort_, false);
  const int probe = LoopbackSocket(port_, false);
  ::close(probe);
  silentSocket_ = LoopbackSocket(silentPort_, true);
  if (probe < 0 || closedSocket_ < 0 || silentSocket_ < 0) {
    whyNot = "no loopback port";
    return false;
  }

  const std::string conf = root_ + "/smb.conf";
  std::ostringstream text;
  text << "[global]\ninterfaces = lo\nbind interfaces only = yes\nsmb ports = " << port_ << "\n";
  for (const char* key : {"pid directory", "lock directory", "state directory", "cache directory",
                          "private dir", "ncalrpc dir", "binddns dir"})
    text << key << " = " << state << "\n";
  text << "log file = " << state << "/log.%m\npassdb backend = tdbsam:" << state << "/passdb.tdb\n"
       << "server role = standalone server\nmap to guest = never\nload printers = no\n"
       << "disable spoolss = yes\n[share]\npath = " << share_ << "\nread only = no\n";
  WriteFile(conf, text.str());

  const std::vector<std::string> env{"PATH=/usr/sbin:/usr/bin:/sbin:/bin", "HOME=" + home,
                                     "XDG_RUNTIME_DIR=" + runtime_, "LC_ALL=C.UTF-8"};
  const std::string log = root_ + "/session.log";
  const std::string passwords = Password() + "\n" + Password() + "\n";
  const pid_t add =
      Spawn({"/usr/bin/smbpasswd", "-c", conf, "-s", "-a", user_}, env, log, &passwords);
  if (add < 0 || WaitExit(add) != 0) {
    whyNot = "smbpasswd cannot add the test user (see " + log + ")";
    return false;
  }
  const pid_t smbd =
      Spawn({"/usr/sbin/smbd", "--foreground", "--no-process-group", "-s", conf}, env, log);
  if (smbd > 0) groups_.push_back(smbd);
  if (smbd < 0 || !WaitFor([this] { return Accepts(port_); }, std::chrono::seconds(10))) {
    whyNot = "smbd does not listen (see " + log + ")";
    return false;
  }

  bus_ = "unix:path=" + runtime_ + "/bus";
  std::vector<std::string> busEnv = env;
  busEnv.push_back("DBUS_SESSION_BUS_ADDRESS=" + bus_);
  const pid_t bus =
      Spawn({"/usr/bin/dbus-daemon", "--session", "--nofork", "--address=" + bus_}, busEnv, log);
  if (bus > 0) groups_.push_back(bus);
  const std::string socketPath = runtime_ + "/bus";
  if (bus < 0 ||
      !WaitFor([&] { return ::access(socketPath.c_str(), F_OK) == 0; }, std::chrono::seconds(10))) {
    whyNot = "no session bus (see " + log + ")";
    return false;
  }
  if (fuse == Fuse::Off) {
    // Started before anything asks for it, so the bus does not start one with FUSE.
    const pid_t daemon = Spawn({"/usr/libexec/gvfsd", "--no-fuse"}, busEnv, log);
    if (daemon > 0) groups_.push_back(daemon);
    if (daemon < 0 || !WaitFor([this] { return NameOnBus(bus_, "org.gtk.vfs.Daemon"); },
                               std::chrono::seconds(10))) {
      whyNot = "gvfsd does not start (see " + log + ")";
      return false;
    }
  }
  const std::string emptyPassword = "\n";
  const pid_t keyring =
      Spawn({"/usr/bin/gnome-keyring-daemon", "--foreground", "--unlock", "--components=secrets"},
            busEnv, log, &emptyPassword);
  if (keyring > 0) groups_.push_back(keyring);
  if (keyring < 0 || !WaitFor([this] { return NameOnBus(bus_, "org.freedesktop.secrets"); },
                              std::chrono::seconds(10))) {
    whyNot = "the keyring does not start (see " + log + ")";
    return false;
  }
  ::setenv("DBUS_SESSION_BUS_ADDRESS", bus_.c_str(), 1);
  ::setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
  return true;
}

void NetworkSession::Stop() {
  for (const int group : groups_) ::kill(-group, SIGTERM);
  for (const int group : groups_) {
    if (!WaitFor([group] { return ::kill(-group, 0) != 0; }, std::chrono::seconds(3)))
      ::kill(-group, SIGKILL);
    ::waitpid(group, nullptr, 0);
  }
  groups_.clear();
  if (silentSocket_ >= 0) ::close(silentSocket_);
  silentSocket_ = -1;
  if (closedSocket_ >= 0) ::close(closedSocket_);
  closedSocket_ = -1;
  if (root_.empty()) return;
  // gvfsd-fuse unmounts when it ends; a mount left behind is detached before the removal.
  const std::string fuseFolder = runtime_ + "/gvfs";
  ::umount2(fuseFolder.c_str(), MNT_DETACH);
  std::error_code ignored;
  fs::remove_all(root_, ignored);
  root_.clear();
}

std::vector<std::string> FilesHolding(const std::string& folder, const std::string& text) {
  std::vector<std::string> found;
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(
           folder, fs::directory_options::skip_permission_denied, error);
       it != fs::recursive_directory_iterator(); it.increment(error)) {
    if (error) break;
    if (!it->is_regular_file(error) || it->is_symlink(error)) continue;
    std::ifstream in(it->path(), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (bytes.str().find(text) != std::string::npos) found.push_back(it->path().string());
  }
  return found;
}

}  // namespace zw::test
