// Runs into a ring of backup folders on real temporary trees: the clearing is a step
// between the source scan and the destination scan, left out (with the ring kept)
// when the source holds nothing; with the parent-folder option it clears only the
// source's own folder; a number that cannot be stored fails the run.
#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "engine/run_driver.h"
#include "engine_fixture.h"
#include "support/forwarding_file_system.h"
#include "support/temp_tree.h"

namespace zw {
namespace {

using test::TempTree;

constexpr std::time_t kTime = 1600000000;
const std::string kSkipped = "Sicherung übersprungen, weil das Quellverzeichnis leer ist";

// Records, in order, which folders were listed and which files deleted.
class EventFileSystem : public test::ForwardingFileSystem {
 public:
  explicit EventFileSystem(bool concurrent) : concurrent_(concurrent) {}
  std::error_code ForEachEntry(const std::string& f, platform::DosBits d,
                               const std::function<void(const platform::DirEntry&)>& v) override {
    Note("list " + f);
    return ForwardingFileSystem::ForEachEntry(f, d, v);
  }
  std::error_code DeleteFile(const std::string& p, platform::IfReadOnly ifReadOnly) override {
    Note("delete " + p);
    return ForwardingFileSystem::DeleteFile(p, ifReadOnly);
  }
  bool SupportsConcurrentCalls() const override { return concurrent_; }

  std::vector<std::string> Events() {
    const std::lock_guard lock(mutex_);
    return events_;
  }

 private:
  void Note(std::string event) {
    const std::lock_guard lock(mutex_);
    events_.push_back(std::move(event));
  }
  bool concurrent_;
  std::mutex mutex_;
  std::vector<std::string> events_;
};

struct RingFixture : test::EngineFixture {
  explicit RingFixture(platform::FileSystem& fs = platform::RealFileSystem()) : EngineFixture(fs) {
    host.selected[0] = t.Path("src");
    host.selected[1] = t.Path("dst");
    t.MakeFolder("src");
    t.Write("dst/Backup1/generation.txt", "older generation", kTime);
    settings.Uebergeordneterorder = false;
    settings.Anzahlbackups = 2;
    settings.Laufendenummer = 1;
    ctx.backupNumberAdvanced = [this](std::int32_t n) {
      stored.push_back(n);
      return notStored;
    };
  }
  TempTree t;
  std::vector<std::int32_t> stored;
  std::string notStored;
};

// A source that holds no file the run takes (empty, only files the options leave out,
// every file matched by a negated filter) is most likely an unmounted disk: the
// backup folder keeps its generation, the ring stays, nothing is copied or deleted,
// and the run says why, in the log, in status panel 0 and as a failure.
TEST(BackupGeneration, AnEmptySourceNeitherClearsNorAdvancesTheRing) {
  const struct {
    const char* name;
    std::function<void(RingFixture&)> setUp;
  } cases[] = {
      {"empty source", [](RingFixture&) {}},
      {"only hidden files",
       [](RingFixture& f) {
         f.t.Write("src/.profile");
         f.settings.Hidden = false;
       }},
      {"negated filter matches everything",
       [](RingFixture& f) {
         f.t.Write("src/a.txt");
         f.main.Filter = "*.txt";
         f.main.Negatecheck = true;
       }},
  };
  for (const auto& c : cases) {
    for (const bool realRun : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (realRun ? ", Kopieren" : ", Test"));
      RingFixture f;
      c.setUp(f);
      f.settings.Delziel = true;
      const RunOutcome outcome = realRun ? Kopierenbutclick(f.ctx) : Testbutclick(f.ctx);
      EXPECT_EQ(outcome.end, RunEnd::Completed);
      EXPECT_EQ(outcome.skippedBackup, kSkipped);
      EXPECT_FALSE(outcome.Clean());
      EXPECT_EQ(outcome.ProblemLines(), std::vector<std::string>{kSkipped});
      EXPECT_EQ(f.host.panels[0], kSkipped);
      EXPECT_TRUE(f.Logged(kSkipped));
      EXPECT_EQ(f.t.Read("dst/Backup1/generation.txt"), "older generation");
      EXPECT_EQ(f.t.List().size(), 4u + (f.t.Exists("src/a.txt") || f.t.Exists("src/.profile")));
      EXPECT_EQ(f.state.BackupNumber, 1);
      EXPECT_EQ(f.settings.Laufendenummer, 1);
      EXPECT_TRUE(f.stored.empty());
      EXPECT_TRUE(f.state.ScanMessages.empty());
      EXPECT_EQ(outcome.copied + outcome.deleted, 0u);
    }
  }
}

// The source is listed before anything is deleted, and the destination scan lists the
// backup folder only after the clearing, whether the trees are walked ahead on worker
// threads or by the scans themselves, with one pattern or several, negated or not. A
// file of the old generation that equals its source is then copied again, not taken
// for a copy already there.
TEST(BackupGeneration, TheClearingLiesBetweenTheSourceScanAndTheDestinationScan) {
  for (const bool concurrent : {true, false}) {
    for (const char* filter : {"*.*", "*.txt;*.doc"}) {
      for (const bool negate : {false, true}) {
        SCOPED_TRACE(std::string(concurrent ? "concurrent, " : "sequential, ") + filter +
                     (negate ? ", negated" : ""));
        EventFileSystem fs(concurrent);
        RingFixture f(fs);
        f.main.Optionen = 0;  // only newer files: an equal counterpart would stop the copy
        f.main.Filter = negate ? "*.bak" : filter;
        f.main.Negatecheck = negate;
        for (const char* name : {"a.txt", "b.doc", "sub/c.txt"}) {
          f.t.Write(std::string("src/") + name, "new", kTime);
          f.t.Write(std::string("dst/Backup1/") + name, "new", kTime);
        }
        const RunOutcome outcome = Kopierenbutclick(f.ctx);
        EXPECT_TRUE(outcome.Clean()) << testing::PrintToString(outcome.ProblemLines());
        for (const char* name : {"a.txt", "b.doc", "sub/c.txt"})
          EXPECT_EQ(f.t.Read(std::string("dst/Backup1/") + name), "new") << name;
        EXPECT_FALSE(f.t.Exists("dst/Backup1/generation.txt"));
        EXPECT_EQ(f.stored, std::vector<std::int32_t>{2});

        const std::vector<std::string> events = fs.Events();
        const auto first = [&](const std::string& prefix) {
          return std::find_if(events.begin(), events.end(),
                              [&](const std::string& e) { return e.starts_with(prefix); }) -
                 events.begin();
        };
        const auto last = [&](const std::string& prefix) {
          return events.rend() -
                 std::find_if(events.rbegin(), events.rend(),
                              [&](const std::string& e) { return e.starts_with(prefix); });
        };
        const std::string backup = f.t.Path("dst/Backup1");
        ASSERT_LT(first("delete "), std::ssize(events));
        EXPECT_LT(first("list " + f.t.Path("src")), first("delete "));
        // The clearing lists the folder before deleting; the scan lists it last.
        EXPECT_GT(last("list " + backup), last("delete "));
        EXPECT_LT(last("list " + f.t.Path("src")), first("delete "));
      }
    }
  }
}

// Two jobs back up their sources into one ring with the parent-folder option: each
// run clears only its own source's folder in the backup folder.
TEST(BackupGeneration, WithTheParentFolderOptionOnlyTheSourcesOwnFolderIsCleared) {
  for (const bool realRun : {true, false}) {
    SCOPED_TRACE(realRun ? "Kopieren" : "Test");
    RingFixture f;
    f.settings.Uebergeordneterorder = true;
    f.settings.Anzahlbackups = 1;
    f.host.selected[0] = f.t.Path("Fotos");
    f.t.Write("Fotos/bild.jpg", "bild");
    f.t.Write("dst/Backup1/Fotos/alt.jpg");
    f.t.Write("dst/Backup1/Dokumente/brief.txt", "the other job's backup");
    const RunOutcome outcome = realRun ? Kopierenbutclick(f.ctx) : Testbutclick(f.ctx);
    EXPECT_TRUE(outcome.Clean());
    EXPECT_EQ(f.t.Read("dst/Backup1/Dokumente/brief.txt"), "the other job's backup");
    EXPECT_EQ(f.t.Exists("dst/Backup1/Fotos/alt.jpg"), !realRun);
    EXPECT_EQ(f.t.Exists("dst/Backup1/Fotos/bild.jpg"), realRun);
    EXPECT_EQ(f.t.Exists("dst/Backup1/generation.txt"), true);  // beside the sources' folders
    EXPECT_EQ(f.state.ScanMessages,
              std::vector<std::string>{(realRun ? "Gelöscht wurde " : "Gelöscht würde ") +
                                       f.t.Path("dst/Backup1/Fotos/alt.jpg")});
  }
}

// The next run would clear this run's backup folder again: the run fails with the
// line the persistence layer gave.
TEST(BackupGeneration, AnAdvancedNumberThatCannotBeStoredFailsTheRun) {
  RingFixture f;
  f.t.Write("src/a.txt");
  f.notStored = "Laufende Nummer der Sicherung nicht gespeichert: zwilling.ini: Keine Berechtigung";
  const RunOutcome outcome = Kopierenbutclick(f.ctx);
  EXPECT_EQ(outcome.end, RunEnd::Completed);
  EXPECT_EQ(f.stored, std::vector<std::int32_t>{2});
  EXPECT_EQ(outcome.backupNumberNotStored, f.notStored);
  EXPECT_FALSE(outcome.Clean());
  EXPECT_EQ(outcome.ProblemLines(), std::vector<std::string>{f.notStored});
}

}  // namespace
}  // namespace zw
