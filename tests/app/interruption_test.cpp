// The real program (ZW_BINARY) killed with SIGKILL at many moments of a large copy
// and of a move between two file systems: every target holds its old or its new
// content, never part of one; a moved file is complete in at least one place; the
// source of a copy is untouched; and a run started afterwards finishes the job. The
// moments are chosen by watching the destination folder (the first temporary file,
// the nth finished file) and by time (fractions of an uninterrupted run).
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/child_process.h"
#include "support/temp_tree.h"
#include "support/tree_snapshot.h"

namespace zw {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::string_view kTempPrefix = ".zwilling-tmp-";

// Version v of file i: a size of its own, and 4 KiB blocks that each begin with
// the file, the version and the block number, so that a partial or mixed target
// cannot pass for either version.
constexpr std::size_t kBlock = 4096;
constexpr std::size_t kChunk = 256 * kBlock;
std::int64_t VersionSize(int i, int v, std::int64_t base) {
  return v == 0 ? base / 2 + 17 * i : base + 31 * i;
}

// Fills out with the bytes of the chunk of version v of file i that begins at offset
// (a multiple of kChunk).
void FillChunk(std::vector<char>& out, int i, int v, std::int64_t offset) {
  static const auto patterns = [] {
    std::vector<std::vector<char>> p(2, std::vector<char>(kBlock));
    for (std::size_t k = 0; k < kBlock; ++k)
      for (int version : {0, 1})
        p[version][k] = static_cast<char>((k * 131 + version * 101) & 0xFF);
    return p;
  }();
  out.resize(kChunk);
  for (std::size_t at = 0; at < kChunk; at += kBlock) {
    std::memcpy(out.data() + at, patterns[v].data(), kBlock);
    const std::int64_t tag[3] = {
        i, v, (offset + static_cast<std::int64_t>(at)) / static_cast<std::int64_t>(kBlock)};
    std::memcpy(out.data() + at, tag, sizeof tag);
  }
}

void WriteVersion(const std::string& path, int i, int v, std::int64_t base) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0) << path;
  std::vector<char> chunk;
  const std::int64_t size = VersionSize(i, v, base);
  for (std::int64_t done = 0; done < size;) {
    FillChunk(chunk, i, v, done);
    const auto n = static_cast<std::size_t>(std::min<std::int64_t>(size - done, kChunk));
    ASSERT_EQ(::write(fd, chunk.data(), n), static_cast<ssize_t>(n));
    done += static_cast<std::int64_t>(n);
  }
  ::close(fd);
}

// Which version of file i the path holds: 0 old, 1 new, nullopt absent, -1 neither.
std::optional<int> VersionAt(const std::string& path, int i, std::int64_t base) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  ::fstat(fd, &st);
  int version = -1;
  for (int v : {0, 1})
    if (st.st_size == VersionSize(i, v, base)) version = v;
  std::vector<char> expected, got(kChunk);
  for (std::int64_t done = 0; version >= 0 && done < st.st_size;) {
    const auto want = static_cast<std::size_t>(std::min<std::int64_t>(st.st_size - done, kChunk));
    std::size_t have = 0;
    while (have < want) {
      const ssize_t n = ::read(fd, got.data() + have, want - have);
      if (n <= 0) break;
      have += static_cast<std::size_t>(n);
    }
    FillChunk(expected, i, version, done);
    if (have != want || std::memcmp(got.data(), expected.data(), want) != 0) version = -1;
    done += static_cast<std::int64_t>(want);
  }
  ::close(fd);
  return version;
}

std::string FileName(int i) { return "f" + std::to_string(100 + i) + ".bin"; }

// The program started on a script, in a private home, without a display, with a
// system bus that leads nowhere; its standard streams go to /dev/null.
class Child {
 public:
  Child(const std::string& script, const std::string& home) {
    const char* binary = std::getenv("ZW_BINARY");
    if (!binary || !*binary) {
      ADD_FAILURE() << "ZW_BINARY is not set";
      return;
    }
    std::vector<std::string> args{binary, script};
    std::vector<std::string> env{"HOME=" + home, "PATH=/usr/bin:/bin", "LC_ALL=C.UTF-8",
                                 "DBUS_SYSTEM_BUS_ADDRESS=unix:path=" + home + "/no-system-bus",
                                 "DBUS_SESSION_BUS_ADDRESS=unix:path=" + home + "/no-session-bus"};
    // A sanitized build reports leaks at exit; a killed child never gets there.
    for (const char* keep : {"TMPDIR", "ASAN_OPTIONS", "UBSAN_OPTIONS"})
      if (const char* value = std::getenv(keep)) env.push_back(std::string(keep) + "=" + value);
    std::vector<char*> argv = test::CStringArray(args), envp = test::CStringArray(env);
    pid_ = ::fork();
    if (pid_ == 0) {
      const int null = ::open("/dev/null", O_RDWR);
      ::dup2(null, 0);
      ::dup2(null, 1);
      ::dup2(null, 2);
      ::chdir(home.c_str());
      ::execve(argv[0], argv.data(), envp.data());
      ::_exit(127);
    }
  }
  ~Child() { Kill(); }
  bool Started() const { return pid_ > 0; }
  bool Running() {
    if (pid_ <= 0) return false;
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    return pid_ > 0;
  }
  // Kills the child if it still runs; true when it had to be killed.
  bool Kill() {
    if (!Running()) return false;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
    return true;
  }
  // Waits for the end; the exit status, or -1 after a timeout or a signal.
  int Wait(int seconds = 120) {
    const auto deadline = Clock::now() + std::chrono::seconds(seconds);
    while (Running() && Clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    if (Kill()) return -1;
    return exitStatus_;
  }

 private:
  pid_t pid_ = -1;
  int exitStatus_ = -1;
};

// Watches a folder for names that appear in it: finished targets (created by
// linking or renamed into place) and temporary files.
class FolderWatch {
 public:
  explicit FolderWatch(const std::string& folder) {
    fd_ = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (fd_ >= 0) ::inotify_add_watch(fd_, folder.c_str(), IN_CREATE | IN_MOVED_TO);
  }
  ~FolderWatch() {
    if (fd_ >= 0) ::close(fd_);
  }
  // Reads what has happened, waiting at most milliseconds.
  void Poll(int milliseconds) {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, milliseconds) <= 0) return;
    alignas(inotify_event) char buffer[16384];
    for (;;) {
      const ssize_t n = ::read(fd_, buffer, sizeof buffer);
      if (n <= 0) return;
      for (ssize_t at = 0; at < n;) {
        const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
        const std::string_view name = e->len ? std::string_view(e->name) : std::string_view();
        if (name.starts_with(kTempPrefix))
          ++temporaries;
        else if (!name.empty())
          ++finished;
        at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
      }
    }
  }
  int finished = 0, temporaries = 0;

 private:
  int fd_ = -1;
};

// When to kill: after the nth finished target, at the first temporary file, or a
// time after the start.
struct Moment {
  std::string what;
  int finished = -1;
  bool firstTemporary = false;
  double seconds = -1;
  bool Reached(const FolderWatch& w, double elapsed) const {
    return (finished >= 0 && w.finished >= finished) || (firstTemporary && w.temporaries > 0) ||
           (seconds >= 0 && elapsed >= seconds);
  }
};

// A job that copies (or moves) every file of source into dest, whatever its dates.
std::string Script(const std::string& source, const std::string& dest, bool moving) {
  return "[Optionen1]\r\nSektionVorhanden=1\r\nfilter=*.*\r\nnegatecheck=0\r\narchivbit="
         "0\r\noptionen=4\r\n"
         "auswahl=0\r\ndeletecheck=" +
         std::string(moving ? "1" : "0") +
         "\r\nLogfileerstellen1=1\r\nshortformat=1\r\nKeinErgebnisfenster1=1\r\nshutdownmnu=0\r\n"
         "Source=" +
         source + "\r\nDestination=" + dest +
         "\r\n\r\n"
         "[Einstellungen1]\r\nSektionVorhanden=1\r\narchvbit=0\r\nshortformat=1\r\ndelquelle=0\r\n"
         "delziel=0\r\nreadonly=1\r\nsystem=1\r\nhidden=1\r\noverwritero=1\r\ncreatedatefolder="
         "0\r\n"
         "uebergeordneterorder=0\r\nanzahlbackups=0\r\nlaufendenummer=0\r\n\r\n"
         "[Check]\r\nWroteSuccesful=1\r\n\r\n[Allgemein]\r\nAnzahl=1\r\n";
}

// Mounts a small tmpfs at folder in a mount namespace of this test's own, so that
// nothing of it is seen outside and it goes when the process ends. Returns why it
// could not, or "" when mounted.
std::string MountPrivateTmpfs(const std::string& folder) {
  if (::geteuid() != 0) return "not root";
  if (::unshare(CLONE_NEWNS) != 0) return std::string("unshare: ") + std::strerror(errno);
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
    return std::string("private mounts: ") + std::strerror(errno);
  if (::mount("tmpfs", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=160m,mode=0700") != 0)
    return std::string("tmpfs: ") + std::strerror(errno);
  return "";
}

class InterruptionTest : public ::testing::Test {
 protected:
  InterruptionTest() {
    home = tree.MakeFolder("home") + "/";
    script = tree.Path("home/job.zwjob");
  }

  // Lays out the trees: every file new in the source, every other one old in the
  // destination (plus files the run must not touch there).
  // The source of a copy, once written, stays as it is.
  void Prepare(const std::string& src, const std::string& dst, int files, std::int64_t size,
               bool moving) {
    const bool writeSource = moving || ::access(src.c_str(), F_OK) != 0;
    if (writeSource) {
      test::RemoveTreeDeep(src);
      ASSERT_EQ(::mkdir(src.c_str(), 0755), 0);
    }
    test::RemoveTreeDeep(dst);
    ASSERT_EQ(::mkdir(dst.c_str(), 0755), 0);
    for (int i = 0; i < files; ++i) {
      if (writeSource) WriteVersion(src + "/" + FileName(i), i, 1, size);
      if (i % 2 == 0) WriteVersion(dst + "/" + FileName(i), i, 0, size);
    }
  }

  // Runs the job and kills it at moment; true when it was killed before its end.
  bool RunUntil(const std::string& dst, const Moment& moment) {
    FolderWatch watch(dst);
    Child child(script, home);
    if (!child.Started()) return false;
    const auto start = Clock::now();
    while (child.Running()) {
      watch.Poll(1);
      if (moment.Reached(watch, std::chrono::duration<double>(Clock::now() - start).count()))
        return child.Kill();
      if (Clock::now() - start > std::chrono::seconds(120)) {
        ADD_FAILURE() << "the run does not end";
        return child.Kill();
      }
    }
    return false;
  }

  // Every target old or new, every source as the job left it; leftover temporary
  // files are counted.
  void Check(const std::string& src, const std::string& dst, int files, std::int64_t size,
             bool moving, const std::string& when) {
    for (int i = 0; i < files; ++i) {
      SCOPED_TRACE(when + ", " + FileName(i));
      const auto target = VersionAt(dst + "/" + FileName(i), i, size);
      const auto source = VersionAt(src + "/" + FileName(i), i, size);
      if (target) {
        EXPECT_TRUE(*target == 1 || (*target == 0 && i % 2 == 0)) << "partial target";
      } else {
        EXPECT_NE(i % 2, 0) << "an old target vanished";
      }
      if (moving) {
        if (source) {
          EXPECT_EQ(*source, 1) << "source damaged";
        }
        EXPECT_TRUE((source && *source == 1) || (target && *target == 1))
            << "a moved file was lost";
      } else {
        EXPECT_EQ(source, std::optional<int>(1)) << "source of a copy changed";
      }
    }
    for (const auto& [name, what] : test::SnapshotTree(dst)) {
      const bool known = name.starts_with(kTempPrefix) || (name.size() == 8 && name[0] == 'f');
      EXPECT_TRUE(known) << "unexpected entry " << name;
      if (name.starts_with(kTempPrefix)) ++leftovers;
    }
  }

  // Kills a run at each moment, checks, then lets a run finish the job.
  void KillAtEachMoment(const std::string& src, const std::string& dst, int files,
                        std::int64_t size, bool moving, const std::vector<Moment>& moments) {
    tree.Write("home/job.zwjob", Script(src, dst, moving));
    for (const Moment& m : moments) {
      Prepare(src, dst, files, size, moving);
      const bool killed = RunUntil(dst, m);
      kills += killed;
      Check(src, dst, files, size, moving, m.what);
      Child finish(script, home);
      EXPECT_EQ(finish.Wait(), 0) << m.what;
      for (int i = 0; i < files; ++i) {
        EXPECT_EQ(VersionAt(dst + "/" + FileName(i), i, size), std::optional<int>(1))
            << m.what << " " << i;
        EXPECT_EQ(VersionAt(src + "/" + FileName(i), i, size),
                  moving ? std::nullopt : std::optional<int>(1))
            << m.what << " " << i;
      }
    }
    RecordProperty("kills", kills);
    RecordProperty("leftover_temporary_files", leftovers);
  }

  // How long an uninterrupted run takes, for the moments in time.
  double TimeOneRun(const std::string& src, const std::string& dst, int files, std::int64_t size,
                    bool moving) {
    tree.Write("home/job.zwjob", Script(src, dst, moving));
    Prepare(src, dst, files, size, moving);
    const auto start = Clock::now();
    Child child(script, home);
    EXPECT_EQ(child.Wait(), 0);
    return std::chrono::duration<double>(Clock::now() - start).count();
  }

  static std::vector<Moment> Moments(int files, double runSeconds) {
    std::vector<Moment> m = {{"at the first temporary file", -1, true}};
    for (int finished : {1, 2, 3, 5, 8, files / 2, files - 2, files - 1})
      m.push_back({"after " + std::to_string(finished) + " finished files", finished});
    for (double fraction : {0.3, 0.6, 0.9})
      m.push_back({"at " + std::to_string(static_cast<int>(fraction * 100)) + "% of a run", -1,
                   false, fraction * runSeconds});
    return m;
  }

  test::TempTree tree;
  std::string home, script;
  int kills = 0;
  int leftovers = 0;
};

TEST_F(InterruptionTest, KilledCopyLeavesEveryTargetOldOrNew) {
  constexpr int kFiles = 24;
  constexpr std::int64_t kSize = 4 << 20;
  const std::string src = tree.Path("src"), dst = tree.Path("dst");
  const double seconds = TimeOneRun(src, dst, kFiles, kSize, false);
  RecordProperty("uninterrupted_seconds", std::to_string(seconds));
  KillAtEachMoment(src, dst, kFiles, kSize, false, Moments(kFiles, seconds));
  EXPECT_GT(kills, 0) << "no run could be caught before its end";
}

// One file of 64 MB onto an old target, killed while its temporary file is written.
TEST_F(InterruptionTest, KilledCopyOfOneLargeFileKeepsTheOldTarget) {
  constexpr std::int64_t kSize = 64 << 20;
  const std::string src = tree.Path("src"), dst = tree.Path("dst");
  KillAtEachMoment(src, dst, 1, kSize, false,
                   {{"at its temporary file", -1, true},
                    {"5 ms into it", -1, false, 0.005},
                    {"20 ms into it", -1, false, 0.02}});
  EXPECT_GT(kills, 0) << "no run could be caught before its end";
}

TEST_F(InterruptionTest, KilledMoveBetweenFileSystemsLosesNoFile) {
  constexpr int kFiles = 16;
  constexpr std::int64_t kSize = 4 << 20;
  const std::string mount = tree.MakeFolder("tmpfs");
  const std::string why = MountPrivateTmpfs(mount);
  if (!why.empty())
    GTEST_SKIP() << "no tmpfs of our own for a move between file systems (" << why << ")";
  const std::string src = mount + "/src", dst = tree.Path("dst");
  const double seconds = TimeOneRun(src, dst, kFiles, kSize, true);
  RecordProperty("uninterrupted_seconds", std::to_string(seconds));
  KillAtEachMoment(src, dst, kFiles, kSize, true, Moments(kFiles, seconds));
  EXPECT_GT(kills, 0) << "no run could be caught before its end";
  test::RemoveTreeDeep(src);
  ::umount2(mount.c_str(), MNT_DETACH);
}

}  // namespace
}  // namespace zw
