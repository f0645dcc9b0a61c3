// A real copy run whose copies are written ahead by workers must leave the same
// trees, log, rows and counters as one that copies one file after another.
#include "engine/copy_pipeline.h"
#include "engine/result_rows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <deque>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/engine_fixture.h"
#include "engine/run_driver.h"
#include "support/fault_injecting_file_system.h"
#include "support/forwarding_file_system.h"
#include "support/outside_link.h"
#include "support/temp_tree.h"

namespace zw {
namespace {

using platform::DirEntry;
using test::EngineFixture;
using test::TempTree;

// The real file system, taken as concurrent, with copies failing for targets that
// contain failFragment (in CopyFile and the commit alike, as a broken disk would) and preparations
// failing for targets that contain prepareFailFragment. Stateless apart from atomics.
class PipelineFileSystem : public test::ForwardingFileSystem {
 public:
  std::string failFragment;
  std::string prepareFailFragment;  // preparations fail for matching targets
  // Copies to matching targets throw, as a copy that runs out of memory would: the
  // copy made ahead, or else the one made in turn.
  std::string throwFragment;
  std::atomic<bool> thrownAhead{false};
  // A disk so full (ENOSPC) or a quota so tight (EDQUOT) that a copy fails, with this
  // errno as the file routines report it, while any copy written ahead holds space.
  int spaceError = 0;
  // Both trees answer as case-insensitive file systems do (they are not).
  bool caseInsensitive = false;
  std::atomic<int> prepared{0}, committed{0}, published{0}, withdrawn{0}, alive{0};

  // Counts the prepared copies alive.
  struct Held : platform::PreparedCopy {
    Held(const platform::CopyPreparation& maker, std::unique_ptr<platform::PreparedCopy> c,
         std::atomic<int>& n)
        : PreparedCopy(maker), inner(std::move(c)), alive(n) {
      ++alive;
    }
    ~Held() override { --alive; }
    std::unique_ptr<platform::PreparedCopy> inner;
    std::atomic<int>& alive;
  };

  bool SupportsConcurrentCalls() const override { return true; }
  platform::NameCase NameCaseOf(const std::string& p) override {
    return caseInsensitive ? platform::NameCase::Insensitive : inner_.NameCaseOf(p);
  }
  std::error_code CopyFile(
      const std::string& s, const std::string& t,
      platform::IfReadOnly ifReadOnly = platform::IfReadOnly::Refuse) override {
    if (Fails(t)) return std::make_error_code(std::errc::io_error);
    ThrowsInTurn(t);
    if (spaceError != 0 && alive > 0) return {spaceError, std::generic_category()};
    return inner_.CopyFile(s, t, ifReadOnly);
  }
  platform::CopyPreparation* Preparation() override { return Offer(preparation_); }

 private:
  class CountingPreparation : public test::ForwardingPreparation {
   public:
    explicit CountingPreparation(PipelineFileSystem& fs)
        : ForwardingPreparation(fs.inner_), fs_(fs) {}
    platform::PrepareResult Prepare(const std::string& s, const std::string& t,
                                    platform::PreparationScope* scope = nullptr) override {
      if (!fs_.prepareFailFragment.empty() && t.find(fs_.prepareFailFragment) != std::string::npos)
        return {std::make_error_code(std::errc::no_space_on_device), nullptr};
      fs_.ThrowsAhead(t);
      platform::PrepareResult r = Inner().Prepare(s, t, scope);
      if (!r.prepared) return r;
      ++fs_.prepared;
      return {r.error, std::make_unique<Held>(*this, std::move(r.prepared), fs_.alive)};
    }
    std::error_code CommitCopy(std::unique_ptr<platform::PreparedCopy> p, const std::string& s,
                               const std::string& t, platform::IfReadOnly ifReadOnly) override {
      if (fs_.Fails(t)) return std::make_error_code(std::errc::io_error);
      fs_.ThrowsInTurn(t);
      if (!p) return Inner().Commit(nullptr, s, t, ifReadOnly);
      ++fs_.committed;
      std::unique_ptr<platform::PreparedCopy> inner = std::move(static_cast<Held&>(*p).inner);
      p.reset();
      return Inner().Commit(std::move(inner), s, t, ifReadOnly);
    }
    // A target that fails is not published ahead: its commit fails in turn.
    std::error_code Publish(platform::PreparedCopy& p, const std::string& s, const std::string& t,
                            bool& done) override {
      done = false;
      if (fs_.Fails(t)) return {};
      const std::error_code ec = Inner().Publish(*static_cast<Held&>(p).inner, s, t, done);
      if (done) ++fs_.published;
      return ec;
    }
    std::error_code Withdraw(platform::PreparedCopy& p, const std::string& t) override {
      ++fs_.withdrawn;
      return Inner().Withdraw(*static_cast<Held&>(p).inner, t);
    }
    bool IsCurrent(platform::PreparedCopy& p) override {
      return Inner().IsCurrent(*static_cast<Held&>(p).inner);
    }
    std::error_code WriteSourceAttributes(platform::PreparedCopy& p, const std::string& s,
                                          std::uint32_t a) override {
      return Inner().WriteSourceAttributes(*static_cast<Held&>(p).inner, s, a);
    }

   private:
    PipelineFileSystem& fs_;
  };

  bool Fails(const std::string& target) const {
    return !failFragment.empty() && target.find(failFragment) != std::string::npos;
  }
  bool Throws(const std::string& target) const {
    return !throwFragment.empty() && target.find(throwFragment) != std::string::npos;
  }
  void ThrowsAhead(const std::string& target) {
    if (!Throws(target)) return;
    thrownAhead = true;
    throw std::runtime_error("copy ahead of " + target);
  }
  void ThrowsInTurn(const std::string& target) const {
    if (Throws(target) && !thrownAhead) throw std::runtime_error("copy of " + target);
  }

  CountingPreparation preparation_{*this};
};

struct PipelineCase {
  const char* what;
  const char* filter = "*.*";
  int optionen = 5;  // different size or time
  bool archiveReset = false;
  bool moving = false;
  const char* failFragment = "";
  const char* prepareFails = "";  // fragment of the targets whose preparation fails
  int abortAfterCopies = 0;       // 0: no abort
  int spaceError = 0;             // errno of copies that fail while copies written ahead hold space
  // The older targets and the orphans are read-only and hard-linked outside the trees.
  bool readOnlyTargets = false;
  bool caseTwins = false;  // twins and a case-only rename, the trees taken as case-insensitive
  const char* throwFragment = "";  // fragment of the targets whose copy throws, ending the run
};

// Everything a run leaves behind or shows, with the tree's own folder taken out.
struct Outcome {
  std::vector<std::string> log, rows, status, tree;
  std::uint32_t copied = 0, total = 0, fehler = 0, deleted = 0;
  int polls = 0;
  bool operator==(const Outcome&) const = default;
};

// What the workers did ahead of the pass.
struct Ahead {
  int committed = 0, published = 0, withdrawn = 0;
};

Outcome RunCase(const PipelineCase& c, int workers, Ahead* ahead = nullptr) {
  TempTree t;
  std::deque<test::OutsideLink> snapshots;
  const auto old = [&](const std::string& name, const char* content, std::time_t mtime) {
    const std::string path = t.Write("dst/" + name, content, mtime);
    if (c.readOnlyTargets) snapshots.emplace_back(path);
  };
  // Folders of files of several sizes, some with an older or equal counterpart, and
  // orphans at the destination for the deletion pass.
  for (int folder = 0; folder < 6; ++folder) {
    const std::string dir = "g" + std::to_string(folder) + "/";
    for (int i = 0; i < 40; ++i) {
      const std::string name = dir + (i % 2 ? "a" : "b") + std::to_string(i) + ".txt";
      t.Write("src/" + name, std::string(static_cast<std::size_t>(1 + i * 97), 'x'),
              1700000000 + i);
      if (i % 4 == 0) old(name, "old", 1600000000);
      if (i % 8 == 1)
        t.Write("dst/" + name, std::string(static_cast<std::size_t>(1 + i * 97), 'x'),
                1700000000 + i);
    }
    old(dir + "orphan.txt", "o", 1600000000);
  }
  // Folders only the source has, made by the pass (or ahead of it) and, after an
  // abort, only as far as the pass got.
  for (int i = 0; i < 50; ++i)
    t.Write("src/n" + std::to_string(i / 20) + "/deep/c" + std::to_string(i) + ".txt",
            std::to_string(i), 1700000000 + i);
  if (c.caseTwins) {
    // Twins by file and by folder name, whose second fails, and a copy onto a
    // counterpart spelt otherwise, which takes the source's name.
    t.Write("src/g0/Twin.txt", "first", 1700000000);
    t.Write("src/g0/twin.txt", "second", 1700000000);
    t.Write("src/G4/b0.txt", "folder twin", 1700000000);
    t.Write("src/g1/respelt.txt", "new", 1700000000);
    t.Write("dst/g1/RESPELT.txt", "old", 1600000000);
  }
  PipelineFileSystem fs;
  fs.caseInsensitive = c.caseTwins;
  fs.failFragment = c.failFragment;
  fs.prepareFailFragment = c.prepareFails;
  fs.spaceError = c.spaceError;
  fs.throwFragment = c.throwFragment;
  EngineFixture f(fs);
  f.ctx.copyWorkers = workers;
  f.host.selected[0] = t.Path("src");
  f.host.selected[1] = t.Path("dst");
  f.settings.Uebergeordneterorder = false;
  f.settings.Delziel = !c.moving;  // a moving job cannot delete destination orphans too
  f.settings.Archvbit = c.archiveReset;
  f.main.Logfileerstellen1 = true;
  f.main.Shortformat = false;
  f.main.Optionen = c.optionen;
  f.main.Filter = c.filter;
  f.main.Deletecheck = c.moving;
  f.host.onProcessEvents = [&] {
    if (c.abortAfterCopies > 0 && f.LinesStartingWith("Kopiert wird ") >= c.abortAfterCopies)
      Abbrechenbutclick(f.ctx);
  };
  if (*c.throwFragment == '\0') {
    Kopierenbutclick(f.ctx);
  } else {
    EXPECT_THROW(Kopierenbutclick(f.ctx), std::runtime_error) << c.what;
  }

  Outcome o;
  const auto plain = [&](std::string text) {
    for (std::size_t at; (at = text.find(t.Root())) != std::string::npos;)
      text.replace(at, t.Root().size(), "<root>/");
    return text;
  };
  for (const std::string& line : f.Lines()) o.log.push_back(plain(line));
  for (const ResultRow& r : f.host.rows)
    o.rows.push_back(r.sourceName + '|' + r.destName + '|' +
                     ResultDateText(r.destSize, r.destDate, FormatSettings::German()) + '|' +
                     ResultSizeText(r.destSize) + '|' + std::to_string(static_cast<int>(r.color)));
  o.status = f.host.StatusHistory();
  for (const std::string& file : t.List()) {
    std::string entry = file;
    if (!file.ends_with('/')) {
      std::uint32_t attributes = 0;
      (void)platform::RealFileSystem().ReadAttributes(t.Path(file), attributes);
      entry += '|' + t.Read(file) + '|' + std::to_string(t.MTime(file)) + '|' +
               std::to_string(attributes);
    }
    o.tree.push_back(entry);
  }
  o.copied = f.ctx.Copied;
  o.total = f.ctx.Total;
  o.fehler = f.ctx.Fehler;
  o.deleted = f.ctx.Deleted;
  o.polls = f.host.eventPolls;
  if (ahead) *ahead = {fs.committed.load(), fs.published.load(), fs.withdrawn.load()};
  for (const test::OutsideLink& snapshot : snapshots) EXPECT_TRUE(snapshot.Unchanged()) << c.what;
  return o;
}

TEST(CopyPipeline, RunsAsIfItCopiedOneFileAfterAnother) {
  const PipelineCase cases[] = {
      {"different files"},
      {"every file", "*.*", 4},
      // The same files twice, the archive bit reset after each copy: the second copy
      // of a file must carry the attributes the first reset left.
      {"two patterns with the archive reset", "*.txt;a*", 4, true},
      {"a copy that fails", "*.*", 5, false, false, "g2/a"},
      {"preparations that fail", "*.*", 5, false, false, "", "/"},
      {"abort in the middle", "*.*", 4, false, false, "", "", 70},
      {"abort with a failure", "*.*", 4, false, false, "g1/b", "", 30},
      {"abort among new folders", "*.*", 4, false, false, "", "", 245},
      // Sources whose archive bit was reset with a copy published ahead get their
      // attributes back when the copy is taken back.
      {"abort with the archive reset", "*.*", 4, true, false, "", "", 100},
      {"abort at the first new folder", "*.*", 4, false, false, "", "", 241},
      {"a moving run copies nothing ahead", "*.*", 5, false, true},
      // A copy that could not be prepared finds the disk full of copies written
      // ahead: they are dropped and the rest of the pass copies in turn.
      {"a disk too full to copy ahead", "*.*", 5, false, false, "", "g3/a1", 0, ENOSPC},
      {"a quota too tight to copy ahead", "*.*", 5, false, false, "", "g3/a1", 0, EDQUOT},
      // Replaced and deleted by their names, with the archive box ticked.
      {.what = "read-only targets", .archiveReset = true, .readOnlyTargets = true},
      {.what = "case twins and a case-only rename", .caseTwins = true},
      // What a copy made ahead throws comes out at its entry, as a copy made in turn
      // that throws, with what was published ahead of it taken back.
      {.what = "a copy throws", .throwFragment = "g2/a3.txt"},
  };
  Ahead total;
  for (const PipelineCase& c : cases) {
    Ahead ahead;
    const Outcome sequential = RunCase(c, 0);
    const Outcome pipelined = RunCase(c, 2, &ahead);
    EXPECT_EQ(pipelined, sequential) << c.what;
    EXPECT_GT(sequential.copied, 0u) << c.what;
    if (c.spaceError != 0) {
      EXPECT_EQ(sequential.fehler, 0u);
    }
    if (c.caseTwins) {
      EXPECT_EQ(sequential.fehler, 2u) << testing::PrintToString(sequential.log);
      EXPECT_NE(std::find(sequential.tree.begin(), sequential.tree.end(),
                          "dst/g1/respelt.txt|new|1700000000|32"),
                sequential.tree.end())
          << testing::PrintToString(sequential.tree);
      EXPECT_EQ(std::count_if(sequential.tree.begin(), sequential.tree.end(),
                              [](const std::string& e) { return e.starts_with("dst/g1/RESPELT"); }),
                0);
    }
    if (std::string(c.prepareFails) == "/" || c.moving) {
      EXPECT_EQ(ahead.committed + ahead.published, 0) << c.what;
    }
    total.committed += ahead.committed;
    total.published += ahead.published;
    total.withdrawn += ahead.withdrawn;
  }
  // The comparisons mean something only where copies were really committed,
  // published and taken back ahead (how many depends on how the workers are
  // scheduled).
  EXPECT_GT(total.committed, 0);
  EXPECT_GT(total.published, 0);
  EXPECT_GT(total.withdrawn, 0);
}

TEST(CopyPipeline, AppliesOnlyToARealCopyRunBetweenSeparateTrees) {
  const struct {
    const char* what;
    bool realRun, moving;
    const char* sourceRoot;
    const char* destRoot;
    int workers;
    bool applies;
  } cases[] = {
      {"real copy run", true, false, "/a/src/", "/a/dst/", 2, true},
      {"test run", false, false, "/a/src/", "/a/dst/", 2, false},
      {"moving run", true, true, "/a/src/", "/a/dst/", 2, false},
      {"destination inside the source", true, false, "/a/", "/a/dst/", 2, false},
      {"source inside the destination", true, false, "/a/dst/src/", "/a/dst/", 2, false},
      {"names that only share a beginning", true, false, "/a/src/", "/a/src2/", 2, true},
      {"no workers", true, false, "/a/src/", "/a/dst/", 0, false},
  };
  PipelineFileSystem fs;
  for (const auto& c : cases) {
    EngineFixture f(fs);
    f.ctx.options.moveFiles = c.moving;
    f.ctx.copyWorkers = c.workers;
    f.state.SourceRoot = c.sourceRoot;
    f.state.DestRoot = c.destRoot;
    EXPECT_EQ(CopyPipeline::Applies(f.ctx, c.realRun), c.applies) << c.what;
  }
  // A file system that does not take concurrent calls gets none.
  test::FaultInjectingFileSystem sequential;
  sequential.SetConcurrent(false);
  // Nor does one that prepares no copies.
  struct Unprepared : test::ForwardingFileSystem {
    platform::CopyPreparation* Preparation() override { return nullptr; }
  } unprepared;
  for (platform::FileSystem* other : {static_cast<platform::FileSystem*>(&sequential),
                                      static_cast<platform::FileSystem*>(&unprepared)}) {
    EngineFixture f(*other);
    f.state.SourceRoot = "/a/src/";
    f.state.DestRoot = "/a/dst/";
    EXPECT_FALSE(CopyPipeline::Applies(f.ctx, true));
  }
}

}  // namespace
}  // namespace zw
