// The real program (ZW_BINARY) unattended in surroundings others can change: paths
// with control characters in a script, links of the log's and the backup copy's
// names beside the script, a destination another run holds, and destination folders
// swapped for links while a large copy runs. Nothing outside the trees may change.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_tree.h"
#include "support/tree_snapshot.h"
#include "zwilling_process.h"

namespace zw {
namespace {

using test::RunZwilling;
using test::SnapshotTree;
using test::TempTree;

class HostileSurroundings : public ::testing::Test {
 protected:
  HostileSurroundings() {
    home = tree.MakeFolder("home") + "/";
    tree.Write("src/sub/a.txt", "new");
    tree.MakeFolder("dst");
    tree.Write("outside/a.txt", "outside");
    tree.Write("outside/passwd", "root:x:0:0");
  }

  // A script of one job from source to dest; extra goes into the job's settings.
  std::string Script(const std::string& source, const std::string& dest,
                     const std::string& extra = "") {
    return "[Check]\r\nWroteSuccesful=1\r\n\r\n[Optionen1]\r\nSektionVorhanden=1\r\nfilter=*.*\r\n"
           "optionen=4\r\nauswahl=0\r\narchivbit=0\r\nKeinErgebnisfenster1=1\r\nLogfileerstellen1="
           "1\r\n"
           "Source=" +
           source + "\r\nDestination=" + dest +
           "\r\n\r\n[Einstellungen1]\r\nSektionVorhanden=1\r\nuebergeordneterorder=0\r\narchvbit="
           "0\r\n" +
           extra + "\r\n[Allgemein]\r\nAnzahl=1\r\n";
  }
  test::ProcessResult Run(const std::string& script, int timeoutSeconds = 60) {
    return RunZwilling({script}, home, tree.Root(), timeoutSeconds);
  }

  TempTree tree;
  std::string home;
};

TEST_F(HostileSurroundings, PathsWithControlCharactersFailTheInputCheck) {
  struct Case {
    const char* what;
    std::string source, dest;
    const char* message;
  };
  const Case cases[] = {
      {"NUL in Source", tree.Path("src") + std::string("\0/sub", 5), tree.Path("dst"),
       "Quellverzeichnis ungültig !"},
      {"NUL in Destination", tree.Path("src"), tree.Path("dst") + std::string("\0/x", 3),
       "Zielverzeichnis ungültig !"},
      {"control characters in Source", tree.Path("src") + "\x01\x1b/sub", tree.Path("dst"),
       "Quellverzeichnis ungültig !"},
      {"escape in Destination", tree.Path("src"), tree.Path("dst") + "\x1b[2J",
       "Zielverzeichnis ungültig !"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tree.Write("jobs/job.zwjob", Script(c.source, c.dest));
    const auto result = Run(tree.Path("jobs/job.zwjob"), 30);
    ASSERT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_NE(result.errorOutput.find(c.message), std::string::npos) << result.errorOutput;
    EXPECT_FALSE(tree.Exists("dst/sub"));
  }
}

// job.log and job.bak beside the script are links to other files: the run replaces
// the links with its files and leaves the files they pointed to alone.
TEST_F(HostileSurroundings, TheLogAndTheBackupCopyReplaceLinksOfTheirNames) {
  tree.Write("jobs/job.zwjob", Script(tree.Path("src"), tree.Path("dst")));
  const std::string passwd = tree.Path("outside/passwd");
  for (const char* name : {"jobs/job.log", "jobs/job.bak"})
    ASSERT_EQ(::symlink(passwd.c_str(), tree.Path(name).c_str()), 0);
  const test::TreeSnapshot outsideBefore = SnapshotTree(tree.Path("outside"));

  const auto result = Run(tree.Path("jobs/job.zwjob"));
  EXPECT_EQ(result.exitStatus, 0) << result.errorOutput;
  EXPECT_EQ(SnapshotTree(tree.Path("outside")), outsideBefore);
  for (const char* name : {"jobs/job.log", "jobs/job.bak"}) {
    struct stat st {};
    ASSERT_EQ(::lstat(tree.Path(name).c_str(), &st), 0) << name;
    EXPECT_TRUE(S_ISREG(st.st_mode)) << name;
  }
  EXPECT_EQ(tree.Read("jobs/job.bak"), tree.Read("jobs/job.zwjob"));
  EXPECT_NE(tree.Read("jobs/job.log").find("Kopierprotokoll"), std::string::npos);
}

// Another run holds the destination (the lock a run takes on the destination
// folder's handle, here taken by the test): the job is refused and writes nothing.
// Once the lock is free, the same job runs.
TEST_F(HostileSurroundings, ASecondRunOnOneDestinationIsRefused) {
  tree.Write("jobs/job.zwjob",
             Script(tree.Path("src"), tree.Path("dst"), "anzahlbackups=3\r\nlaufendenummer=1\r\n"));
  const int held = ::open(tree.Path("dst").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  const auto refused = Run(tree.Path("jobs/job.zwjob"));
  EXPECT_EQ(refused.exitStatus, 1);
  EXPECT_NE(refused.errorOutput.find("Zielverzeichnis wird von einem anderen Lauf benutzt !"),
            std::string::npos)
      << refused.errorOutput;
  EXPECT_EQ(SnapshotTree(tree.Path("dst")), test::TreeSnapshot{});  // not even Backup1
  ::close(held);

  const auto ran = Run(tree.Path("jobs/job.zwjob"));
  EXPECT_EQ(ran.exitStatus, 0) << ran.errorOutput;
  EXPECT_EQ(tree.Read("dst/Backup1/sub/a.txt"), "new");
}

// A large copy with the destination-deletion pass on, while a thread swaps every
// destination folder for a link to "outside" (which holds files of the same names)
// as soon as the run has made it. The run ends; outside stays as it was.
TEST_F(HostileSurroundings, FoldersSwappedDuringALargeRunLeadNothingOutside) {
  constexpr int kFolders = 40;
  constexpr int kFiles = 150;
  for (int i = 0; i < kFiles; ++i) tree.Write("outside/f" + std::to_string(i) + ".txt", "outside");
  for (int d = 0; d < kFolders; ++d)
    for (int i = 0; i < kFiles; ++i)
      tree.Write("src/d" + std::to_string(d) + "/f" + std::to_string(i) + ".txt",
                 "new " + std::to_string(d));
  tree.Write("jobs/job.zwjob", Script(tree.Path("src"), tree.Path("dst"), "delziel=1\r\n"));
  const test::TreeSnapshot outsideBefore = SnapshotTree(tree.Path("outside"));

  std::atomic<bool> done{false};
  std::atomic<int> swaps{0};
  std::thread swapper([&] {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    std::vector<bool> swapped(kFolders, false);
    while (!done && std::chrono::steady_clock::now() < deadline) {
      for (int d = 0; d < kFolders; ++d) {
        const std::string folder = tree.Path("dst/d" + std::to_string(d));
        struct stat st {};
        if (swapped[d] || ::lstat((folder + "/f0.txt").c_str(), &st) != 0) continue;
        if (std::rename(folder.c_str(), (folder + ".away").c_str()) == 0 &&
            ::symlink(tree.Path("outside").c_str(), folder.c_str()) == 0)
          ++swaps;
        swapped[d] = true;
      }
      std::this_thread::yield();
    }
  });
  const auto result = Run(tree.Path("jobs/job.zwjob"), 120);
  done = true;
  swapper.join();

  ASSERT_FALSE(result.timedOut);
  EXPECT_GE(swaps.load(), 1);
  EXPECT_EQ(SnapshotTree(tree.Path("outside")), outsideBefore);
  // A swap that took effect before the run was done failed its operations.
  EXPECT_TRUE(result.exitStatus == 0 || result.exitStatus == 1) << result.errorOutput;
}

}  // namespace
}  // namespace zw
