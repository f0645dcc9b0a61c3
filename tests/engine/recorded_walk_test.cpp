// The walk of a tree into a recording with helper threads must record exactly what
// the sequential walk records, in its order, with the same outcome and the same
// unreadable folders, and must stop when the recording is cancelled.
#include "engine/recorded_walk.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/tree_recording.h"
#include "support/deep_chain.h"
#include "support/fault_injecting_file_system.h"
#include "support/temp_tree.h"

namespace zw {
namespace {

using platform::DirEntry;
using platform::DosBits;
using test::TempTree;

// The fault-injecting file system, which also throws while enumerating a folder whose
// path contains throwFragment, after its first entry.
class ThrowingFileSystem : public test::FaultInjectingFileSystem {
 public:
  std::string throwFragment;
  std::error_code ForEachEntry(const std::string& folder, DosBits dosBits,
                               const std::function<void(const DirEntry&)>& visit) override {
    if (throwFragment.empty() || folder.find(throwFragment) == std::string::npos)
      return FaultInjectingFileSystem::ForEachEntry(folder, dosBits, visit);
    return FaultInjectingFileSystem::ForEachEntry(folder, dosBits, [&](const DirEntry& e) {
      visit(e);
      throw std::runtime_error("enumeration broke off");
    });
  }
};

// Everything a walk leaves: the records replayed as text, the outcome, the folders
// that could not be read, and whether it threw.
struct Walked {
  std::vector<std::string> items;
  WalkOutcome outcome = WalkOutcome::Complete;
  std::vector<std::string> unreadable;
  bool threw = false;
  bool operator==(const Walked&) const = default;
};

void PrintTo(const Walked& w, std::ostream* os) {
  *os << "outcome " << static_cast<int>(w.outcome) << (w.threw ? ", threw" : "") << ", unreadable "
      << testing::PrintToString(w.unreadable) << ", items " << testing::PrintToString(w.items);
}

Walked Walk(platform::FileSystem& fs, const std::string& folder, unsigned helpers,
            std::size_t aheadBytes = kWalkAheadBytes) {
  Walked w;
  TreeRecording recording;
  try {
    w.outcome =
        RecordWalk(fs, folder, DosBits::Read, helpers, recording, &w.unreadable, aheadBytes);
  } catch (const std::runtime_error&) {
    w.threw = true;
  }
  recording.Finish(w.outcome);
  TreeRecording::Reader reader(recording, true);
  TreeRecording::Item item;
  while (reader.Next(item)) {
    w.items.push_back(item.folder
                          ? "D " + std::string(item.text)
                          : "F " + std::string(item.text) + ' ' + std::to_string(item.size) + ' ' +
                                std::to_string(item.attributes) + ' ' +
                                std::to_string(item.mtime.tv_sec) + '.' +
                                std::to_string(item.mtime.tv_nsec));
  }
  return w;
}

struct WalkCase {
  const char* what;
  std::function<void(const TempTree& t)> make;  // the tree below t's "tree/"
  std::size_t minItems;                         // of the sequential walk
  WalkOutcome outcome = WalkOutcome::Complete;
  const char* failFragment = "";   // folders whose enumeration fails
  const char* throwFragment = "";  // folders whose enumeration throws
  bool needsNonRoot = false;       // file permissions bind only other users
};

void ManyFolders(const TempTree& t) {
  for (int a = 0; a < 12; ++a)
    for (int b = 0; b < 12; ++b)
      for (int i = 0; i < 3; ++i)
        t.Write("tree/a" + std::to_string(a) + "/b" + std::to_string(b) + "/f" + std::to_string(i) +
                    ".txt",
                std::string(static_cast<std::size_t>(i), 'x'), 1700000000 + i, 123);
}

TEST(RecordWalk, WithHelpersRecordsWhatTheSequentialWalkRecords) {
  const WalkCase cases[] = {
      {"deep chain, a sibling folder every 50 levels",
       [](const TempTree& t) {
         t.MakeFolder("tree");
         test::MakeChain(t.Path("tree"), "d", 600, {0, 1, 299, 600});
         std::string level = "tree/";
         for (int i = 0; i < 600; ++i, level += "d/")
           if (i % 50 == 0) t.Write(level + "s" + std::to_string(i) + "/f");
       },
       600},
      {"wide folder",
       [](const TempTree& t) {
         for (int i = 0; i < 3000; ++i)
           t.Write("tree/w/f" + std::to_string(i), std::to_string(i), 1600000000 + i);
         t.Write("tree/after/z");
       },
       3000},
      {"many small folders", ManyFolders, 144 * 4},
      {"empty folders",
       [](const TempTree& t) {
         for (const char* f : {"tree/e1/e2/e3", "tree/e4", "tree/e5/e6"}) t.MakeFolder(f);
         t.Write("tree/e5/x");
       },
       8},
      {"empty top folder", [](const TempTree& t) { t.MakeFolder("tree"); }, 1},
      {"links and a FIFO",
       [](const TempTree& t) {
         t.Write("outside/secret.txt", "0123456789");
         t.Write("tree/sub/a.txt");
         ASSERT_EQ(::symlink(t.Path("outside").c_str(), t.Path("tree/dirlink").c_str()), 0);
         ASSERT_EQ(
             ::symlink(t.Path("outside/secret.txt").c_str(), t.Path("tree/sub/filelink").c_str()),
             0);
         ASSERT_EQ(::symlink("nowhere", t.Path("tree/dangling").c_str()), 0);
         ASSERT_EQ(::mkfifo(t.Path("tree/sub/fifo").c_str(), 0600), 0);
       },
       6},
      {"missing top folder", [](const TempTree&) {}, 0, WalkOutcome::RootMissing},
      {"folders that fail", ManyFolders, 144, WalkOutcome::Incomplete, "/b1"},
      {"a folder that throws", ManyFolders, 20, WalkOutcome::Complete, "", "a3/b5"},
      {"an unreadable folder",
       [](const TempTree& t) {
         ManyFolders(t);
         ASSERT_EQ(::chmod(t.Path("tree/a2").c_str(), 0), 0);
       },
       144, WalkOutcome::Incomplete, "", "", true},
  };
  for (const WalkCase& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.needsNonRoot && ::geteuid() == 0) {
      std::printf("[ skipped  ] %s: root reads every folder\n", c.what);
      continue;
    }
    TempTree t;
    c.make(t);
    ThrowingFileSystem fs;
    fs.throwFragment = c.throwFragment;
    if (*c.failFragment)
      fs.Fail(test::FsOp::Enumerate, std::make_error_code(std::errc::permission_denied),
              test::PathContains(c.failFragment));
    const Walked sequential = Walk(fs, t.Path("tree"), 0);
    EXPECT_GE(sequential.items.size(), c.minItems);
    EXPECT_EQ(sequential.outcome, c.outcome);
    EXPECT_EQ(sequential.threw, *c.throwFragment != '\0');
    EXPECT_EQ(sequential.unreadable.empty(), c.outcome != WalkOutcome::Incomplete);
    // With one and several helpers, and with helpers that may hold nearly nothing
    // ahead of the recording.
    for (const unsigned helpers : {1u, 5u})
      for (const std::size_t ahead : {kWalkAheadBytes, std::size_t{1}})
        EXPECT_EQ(Walk(fs, t.Path("tree"), helpers, ahead), sequential)
            << helpers << " helpers, " << ahead << " bytes ahead";
    if (c.needsNonRoot) ::chmod(t.Path("tree/a2").c_str(), 0755);
  }
}

// Enumerations after the first `open` ones wait until the gate opens.
class GatedFileSystem : public test::ForwardingFileSystem {
 public:
  explicit GatedFileSystem(int open) : open_(open) {}
  std::error_code ForEachEntry(const std::string& folder, DosBits dosBits,
                               const std::function<void(const DirEntry&)>& visit) override {
    {
      std::unique_lock lock(mutex_);
      if (++calls_ > open_) {
        ++waiting_;
        changed_.notify_all();
        changed_.wait(lock, [this] { return opened_; });
      }
    }
    return inner_.ForEachEntry(folder, dosBits, visit);
  }
  void AwaitWaiter() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return waiting_ > 0; });
  }
  void Open() {
    const std::lock_guard lock(mutex_);
    opened_ = true;
    changed_.notify_all();
  }
  int Calls() {
    const std::lock_guard lock(mutex_);
    return calls_;
  }

 private:
  const int open_;
  std::mutex mutex_;
  std::condition_variable changed_;
  int calls_ = 0, waiting_ = 0;
  bool opened_ = false;
};

// A cancelled recording (the scan ended early) stops the walk: only the folders
// already begun are still enumerated.
TEST(RecordWalk, StopsWhenTheRecordingIsCancelled) {
  TempTree t;
  ManyFolders(t);
  constexpr int kOpen = 20;
  for (const unsigned helpers : {1u, 4u}) {
    GatedFileSystem fs(kOpen);
    TreeRecording recording;
    std::thread walker(
        [&] { (void)RecordWalk(fs, t.Path("tree"), DosBits::Read, helpers, recording, nullptr); });
    fs.AwaitWaiter();
    recording.Cancel();
    fs.Open();
    walker.join();
    EXPECT_LE(fs.Calls(), kOpen + static_cast<int>(helpers) + 1) << helpers << " helpers";
  }
}

}  // namespace
}  // namespace zw
