// Whole unattended runs of the real program on real temporary trees, where deleting
// would lose data: a missing, empty or overlapping other side, links where folders
// are derived, case twins, left-out counterparts, and every failure in the exit
// status and on standard error.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "common/platform/file_system.h"
#include "support/bind_mount.h"
#include "support/temp_tree.h"
#include "zwilling_process.h"

namespace zw {
namespace {

using test::RunZwilling;
using test::TempTree;

constexpr std::time_t kOld = 1'600'000'000;

// One job: options of the main window and of the settings dialog, as a script holds
// them. The source and destination are folders of the tree.
struct JobSpec {
  std::string source = "src", dest = "dst";
  std::string options;   // extra lines of [OptionenN]
  std::string settings;  // extra lines of [EinstellungenN]
};

// The job's own lines come first: of two lines with one key, the first counts.
std::string JobText(const TempTree& t, int n, const JobSpec& job) {
  const std::string num = std::to_string(n);
  return "[Optionen" + num + "]\r\nSektionVorhanden=1\r\n" + job.options +
         "filter=*.*\r\noptionen=4\r\nauswahl=0\r\nSource=" + t.Path(job.source) +
         "\r\nDestination=" + t.Path(job.dest) + "\r\n\r\n[Einstellungen" + num +
         "]\r\nSektionVorhanden=1\r\n" + job.settings + "uebergeordneterorder=0\r\n\r\n";
}

std::string ScriptText(const TempTree& t, const std::vector<JobSpec>& jobs) {
  std::string text = "[Check]\r\nWroteSuccesful=1\r\n\r\n";
  for (std::size_t i = 0; i < jobs.size(); ++i)
    text += JobText(t, static_cast<int>(i + 1), jobs[i]);
  return text + "[Allgemein]\r\nAnzahl=" + std::to_string(jobs.size()) + "\r\n";
}

// The Full Sync profile: archive-only copies of changed files, archive reset, both
// deletion passes.
const std::string kFullSyncOptions = "optionen=5\r\narchivbit=1\r\n";
const std::string kFullSyncSettings =
    "archvbit=1\r\ndelquelle=1\r\ndelziel=1\r\nuebergeordneterorder=1\r\n";

struct Case {
  const char* name;
  std::function<void(const TempTree&)> setUp;
  std::vector<JobSpec> jobs;
  // Runs once before the run that counts, then changes the trees.
  std::function<void(const TempTree&)> betweenRuns;
  int status;
  std::vector<std::string> errorLines;  // each must appear on standard error
  std::vector<std::string> kept;        // files that must exist afterwards
  std::vector<std::string> gone;        // files that must not
  std::string logged;                   // a text the log must hold
  std::vector<std::pair<std::string, std::string>> contents = {};  // file, content
  std::function<void(const TempTree&)> check = {};                 // further checks
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class UnattendedSafetyTest : public ::testing::TestWithParam<Case> {};

TEST_P(UnattendedSafetyTest, NothingIsLostAndEveryFailureShows) {
  const Case& c = GetParam();
  TempTree t;
  const std::string home = t.MakeFolder("home") + "/";
  c.setUp(t);
  t.Write("job.zwjob", ScriptText(t, c.jobs));
  if (c.betweenRuns) {
    const auto first = RunZwilling({t.Path("job.zwjob")}, home, t.Root());
    ASSERT_EQ(first.exitStatus, 0) << first.errorOutput;
    c.betweenRuns(t);
  }
  const auto result = RunZwilling({t.Path("job.zwjob")}, home, t.Root());
  ASSERT_FALSE(result.timedOut);
  EXPECT_EQ(result.exitStatus, c.status) << result.errorOutput;
  if (c.errorLines.empty()) {
    EXPECT_EQ(result.errorOutput, "");
  }
  for (std::string line : c.errorLines) {
    for (std::size_t at; (at = line.find("{root}")) != std::string::npos;)
      line.replace(at, 6, t.Root());
    EXPECT_NE(result.errorOutput.find(line), std::string::npos) << line << "\n"
                                                                << result.errorOutput;
  }
  for (const std::string& file : c.kept) EXPECT_TRUE(t.Exists(file)) << file;
  for (const std::string& file : c.gone) EXPECT_FALSE(t.Exists(file)) << file;
  for (const auto& [file, content] : c.contents) EXPECT_EQ(t.Read(file), content) << file;
  if (!c.logged.empty()) {
    EXPECT_NE(t.Read("job.log").find(c.logged), std::string::npos) << c.logged;
  }
  if (c.check) c.check(t);
}

void SourceFiles(const TempTree& t) {
  t.Write("src/a.txt", "a", kOld);
  t.Write("src/sub/c.txt", "c", kOld);
  t.MakeFolder("dst");
}

void Touch(const TempTree& t, const std::string& file) { t.Write(file, "changed"); }

const std::string kDestGone = "Löschen übersprungen, weil das Zielverzeichnis fehlt oder leer ist";
const std::string kSourceEmpty = "Löschen übersprungen, weil das Quellverzeichnis leer ist";
const std::string kCopyLeftOut =
    "Kopieren übersprungen, weil das Zielverzeichnis fehlt oder leer ist und Quelldateien gelöscht "
    "werden "
    "sollen";

const std::string kBackupSkipped = "Sicherung übersprungen, weil das Quellverzeichnis leer ist";
const std::string kRing = "anzahlbackups=2\r\nlaufendenummer=1\r\n";
// A ring of one generation, every file copied each time (no archive reset).
const std::string kSharedRing =
    "uebergeordneterorder=1\r\narchvbit=0\r\nanzahlbackups=1\r\nlaufendenummer=1\r\n";
const std::string kSettingsFile = "home/.config/Haselwerk/zwilling/Zwilling/zwilling.ini";

// The backup number job 1 of the script holds.
std::string ScriptNumber(const TempTree& t) {
  const std::string text = t.Read("job.zwjob");
  const std::size_t at = text.find("laufendenummer=");
  return at == std::string::npos ? "" : text.substr(at + 15, text.find('\r', at) - at - 15);
}

// Both sides hold shared files; the destination also holds orphans w0.txt, w1.txt ...
std::function<void(const TempTree&)> Mirror(int shared, int orphans) {
  return [=](const TempTree& t) {
    for (int i = 0; i < shared; ++i) {
      t.Write("src/f" + std::to_string(i) + ".txt", "f", kOld);
      t.Write("dst/f" + std::to_string(i) + ".txt", "f", kOld);
    }
    for (int i = 0; i < orphans; ++i) t.Write("dst/w" + std::to_string(i) + ".txt", "w", kOld);
  };
}

const std::string kMostDeleted = "Löschen übersprungen, weil 20 von 30 Dateien gelöscht würden";

const Case kCases[] = {
    {"unmounted destination disk",
     SourceFiles,
     {{"src", "dst", kFullSyncOptions, kFullSyncSettings}},
     [](const TempTree& t) {
       std::filesystem::remove_all(t.Path("dst"));
       Touch(t, "src/a.txt");
     },
     1,
     {"Job 1: Kopieren: " + kCopyLeftOut, "Job 1: Löschen im Quellverzeichnis: " + kDestGone},
     {"src/a.txt", "src/sub/c.txt"},
     {"dst"},
     kDestGone},
    // Copying the changed file into the folder that stands in for the disk would make
    // it the next night's destination, whose source deletion pass would then delete
    // every other source file.
    {"destination disk missing on two nights",
     SourceFiles,
     {{"src", "dst", kFullSyncOptions, kFullSyncSettings}},
     [](const TempTree& t) {
       std::filesystem::remove_all(t.Path("dst"));
       Touch(t, "src/a.txt");
       const auto firstNight = RunZwilling({t.Path("job.zwjob")}, t.Path("home/"), t.Root());
       EXPECT_EQ(firstNight.exitStatus, 1) << firstNight.errorOutput;
     },
     1,
     {"Job 1: Kopieren: " + kCopyLeftOut, "Job 1: Löschen im Quellverzeichnis: " + kDestGone},
     {"src/a.txt", "src/sub/c.txt"},
     {"dst"},
     kCopyLeftOut},
    {"empty destination (an empty mount point)",
     SourceFiles,
     {{"src", "dst", kFullSyncOptions, kFullSyncSettings}},
     [](const TempTree& t) {
       std::filesystem::remove_all(t.Path("dst"));
       t.MakeFolder("dst");
       Touch(t, "src/a.txt");
     },
     1,
     {"Job 1: Kopieren: " + kCopyLeftOut, "Job 1: Löschen im Quellverzeichnis: " + kDestGone},
     {"src/a.txt", "src/sub/c.txt"},
     {"dst/a.txt"},
     kDestGone},
    {"new date folder with source deletion",
     SourceFiles,
     {{"src", "dst", kFullSyncOptions, kFullSyncSettings + "createdatefolder=1\r\n"}},
     [](const TempTree& t) {
       // The next day's date folder is new and empty: the same as removing today's.
       for (const auto& entry : std::filesystem::directory_iterator(t.Path("dst")))
         std::filesystem::remove_all(entry.path());
       Touch(t, "src/a.txt");
     },
     1,
     {"Job 1: Löschen im Quellverzeichnis: " + kDestGone},
     {"src/a.txt", "src/sub/c.txt"},
     {},
     kDestGone},
    {"empty source (an unmounted source disk)",
     [](const TempTree& t) {
       t.MakeFolder("src");
       for (int i = 0; i < 100; ++i) t.Write("dst/f" + std::to_string(i) + ".txt");
     },
     {{"src", "dst", "", "delziel=1\r\n"}},
     nullptr,
     1,
     {"Job 1: Löschen im Zielverzeichnis: " + kSourceEmpty},
     {"dst/f0.txt", "dst/f99.txt"},
     {},
     kSourceEmpty},
    // Nobody is there to confirm deleting most of a side: the pass is skipped.
    {"most of the destination would be deleted",
     Mirror(10, 20),
     {{"src", "dst", "", "delziel=1\r\n"}},
     nullptr,
     1,
     {"Job 1: Löschen im Zielverzeichnis: " + kMostDeleted},
     {"dst/w0.txt", "dst/w19.txt", "dst/f9.txt"},
     {},
     kMostDeleted},
    {"most of the destination deleted with the guard off",
     Mirror(10, 20),
     {{"src", "dst", "", "delziel=1\r\nbigdelete=0\r\n"}},
     nullptr,
     0,
     {},
     {"dst/f9.txt"},
     {"dst/w0.txt", "dst/w19.txt"},
     "Große Löschvorgänge bestätigen: Nein"},
    {"a few of the destination's files deleted",
     Mirror(25, 5),
     {{"src", "dst", "", "delziel=1\r\n"}},
     nullptr,
     0,
     {},
     {"dst/f24.txt"},
     {"dst/w0.txt", "dst/w4.txt"},
     "Gelöscht wurde "},
    {"two parent-folder jobs into one destination",
     [](const TempTree& t) {
       t.Write("Fotos/bild.jpg");
       t.Write("Dokumente/brief.txt");
       t.MakeFolder("backup");
     },
     {{"Fotos", "backup", "", "delziel=1\r\nuebergeordneterorder=1\r\n"},
      {"Dokumente", "backup", "", "delziel=1\r\nuebergeordneterorder=1\r\n"}},
     [](const TempTree&) {},
     0,
     {},
     {"backup/Fotos/bild.jpg", "backup/Dokumente/brief.txt"},
     {},
     ""},
    {"destination inside the source",
     [](const TempTree& t) {
       t.Write("src/a.txt");
       t.Write("src/backup/only-here.txt");
     },
     {{"src", "src/backup", "", "delziel=1\r\n"}},
     nullptr,
     1,
     {"Quell- und Zielverzeichnis überschneiden sich !"},
     {"src/backup/only-here.txt"},
     {"src/backup/a.txt"},
     "Quell- und Zielverzeichnis überschneiden sich !"},
    {"source inside the destination",
     [](const TempTree& t) {
       t.Write("dst/data/a.txt");
       t.Write("dst/other.txt");
     },
     {{"dst/data", "dst", "", "delziel=1\r\n"}},
     nullptr,
     1,
     {"Quell- und Zielverzeichnis überschneiden sich !"},
     {"dst/data/a.txt", "dst/other.txt"},
     {},
     ""},
    {"Backup1 is a link to an outside folder",
     [](const TempTree& t) {
       t.Write("src/a.txt");
       t.Write("outside/precious.txt");
       t.MakeFolder("dst");
       std::filesystem::create_directory_symlink(t.Path("outside"), t.Path("dst/Backup1"));
     },
     {{"src", "dst", "", "anzahlbackups=2\r\nlaufendenummer=1\r\n"}},
     nullptr,
     1,
     {"Sicherungsordner ist ein Link: {root}dst/Backup1"},
     {"outside/precious.txt"},
     {"outside/a.txt"},
     "Sicherungsordner ist ein Link: "},
    {"case twins on a case-sensitive file system",
     [](const TempTree& t) {
       t.Write("src/Notes.txt", "upper N");
       t.Write("src/NOTES.txt", "all upper");
       t.Write("src/bericht.doc", "new");
       t.Write("dst/Bericht.DOC", "stale", kOld);
     },
     {{"src", "dst", "", "delziel=1\r\n"}},
     nullptr,
     0,
     {},
     {"dst/Notes.txt", "dst/NOTES.txt", "dst/bericht.doc"},
     {"dst/Bericht.DOC"},
     ""},
    {"hidden file left out is still a counterpart",
     [](const TempTree& t) {
       t.Write("src/.bashrc", "mine");
       t.Write("src/a.txt");
       t.Write("dst/.bashrc", "backup");
       t.Write("dst/orphan.txt");
     },
     {{"src", "dst", "", "delziel=1\r\nhidden=0\r\n"}},
     nullptr,
     0,
     {},
     {"dst/.bashrc", "dst/a.txt"},
     {"dst/orphan.txt"},
     ""},
    {"link under archive reset",
     [](const TempTree& t) {
       t.Write("src/a.txt");
       std::filesystem::create_symlink("a.txt", t.Path("src/link"));
       t.MakeFolder("dst");
     },
     {{"src", "dst", "archivbit=1\r\n", "archvbit=1\r\n"}},
     [](const TempTree&) {},
     0,
     {},
     {"dst/a.txt", "dst/link"},
     {},
     ""},
    {"failed clearing of the backup folder",
     [](const TempTree& t) {
       t.Write("src/a.txt");
       t.Write("dst/Backup1/stuck.txt");
       t.SetReadOnly("dst/Backup1/stuck.txt", true);
     },
     {{"src", "dst", "", "archvbit=0\r\nanzahlbackups=2\r\nlaufendenummer=1\r\n"}},
     nullptr,
     1,
     {"Job 1: Löschen von {root}dst/Backup1/stuck.txt scheiterte"},
     {"dst/Backup1/a.txt", "dst/Backup1/stuck.txt"},
     {},
     ""},
    {"empty source in a backup ring (an unmounted source disk)",
     [](const TempTree& t) {
       t.MakeFolder("src");
       t.Write("dst/Backup1/generation.txt");
       t.Write("dst/Backup2/generation.txt");
     },
     {{"src", "dst", "", kRing + "delziel=1\r\n"}},
     nullptr,
     1,
     {"Job 1: " + kBackupSkipped},
     {"dst/Backup1/generation.txt", "dst/Backup2/generation.txt"},
     {},
     kBackupSkipped,
     {},
     [](const TempTree& t) { EXPECT_EQ(ScriptNumber(t), "1"); }},
    {"two parent-folder jobs share a backup ring",
     [](const TempTree& t) {
       t.Write("Fotos/bild.jpg");
       t.Write("Dokumente/brief.txt");
       t.MakeFolder("backup");
     },
     {{"Fotos", "backup", "", kSharedRing}, {"Dokumente", "backup", "", kSharedRing}},
     [](const TempTree& t) { t.Write("backup/Backup1/Fotos/stale.jpg"); },
     0,
     {},
     {"backup/Backup1/Fotos/bild.jpg", "backup/Backup1/Dokumente/brief.txt"},
     {"backup/Backup1/Fotos/stale.jpg"},
     ""},
    {"moving job that deletes destination orphans",
     [](const TempTree& t) {
       t.Write("src/a.txt");
       t.Write("dst/orphan.txt");
     },
     {{"src", "dst", "deletecheck=1\r\n", "delziel=1\r\n"}},
     nullptr,
     1,
     {"Verschieben und Löschen im Zielverzeichnis schließen sich aus !"},
     {"src/a.txt", "dst/orphan.txt"},
     {"dst/a.txt"},
     ""},
    {"C1 control character in the source path",
     [](const TempTree& t) {
       t.Write("src\xC2\x85x/a.txt");
       t.MakeFolder("dst");
     },
     {{"src\xC2\x85x", "dst", "", ""}},
     nullptr,
     1,
     {"Quellverzeichnis ungültig !"},
     {"src\xC2\x85x/a.txt"},
     {"dst/a.txt"},
     ""},
    {"C1 control character in the destination path",
     [](const TempTree& t) {
       t.Write("src/a.txt");
       t.MakeFolder("dst\xC2\x9B");
     },
     {{"src", "dst\xC2\x9B", "", ""}},
     nullptr,
     1,
     {"Zielverzeichnis ungültig !"},
     {"src/a.txt"},
     {"dst\xC2\x9B/a.txt"},
     ""},
    {"letters whose UTF-8 bytes lie in the C1 range",
     [](const TempTree& t) {
       t.Write("Gr\303\274\303\237e/a.txt");
       t.MakeFolder("\xE2\x82\xAC");
     },
     {{"Gr\303\274\303\237e", "\xE2\x82\xAC", "", ""}},
     nullptr,
     0,
     {},
     {"\xE2\x82\xAC/a.txt"},
     {},
     ""},
    // The next run would take the same backup folder again.
    {"advanced backup number that cannot be stored",
     [](const TempTree& t) {
       t.Write("src/a.txt");
       t.MakeFolder(kSettingsFile);  // a folder where the settings file belongs
     },
     {{"src", "dst", "", kRing}},
     nullptr,
     1,
     {"Job 1: Laufende Nummer der Sicherung nicht gespeichert: {root}" + kSettingsFile},
     {"dst/Backup1/a.txt"},
     {},
     ""},
    {"numbers of a de_DE script read under the C locale",
     [](const TempTree& t) {
       t.Write("src/old.txt", "old", 600'000'000);    // 1989
       t.Write("src/new.txt", "new", 1'300'000'000);  // 2011
       t.Write("src2/near.txt", "same size", kOld);
       t.Write("dst2/near.txt", "same-size", kOld + 80);  // 80 s apart: within 1,5 minutes
     },
     // Rule 6: newer than 2000-01-01 12:00; rule 5: unequal beyond the tolerance.
     {{"src", "dst", "optionen=6\r\nDateedit=36526,5\r\n", ""},
      {"src2", "dst2", "optionen=5\r\n", "maxminutes=1,5\r\n"}},
     nullptr,
     0,
     {},
     {"dst/new.txt"},
     {"dst/old.txt"},
     "",
     {{"dst2/near.txt", "same-size"}}},
};

// The source bound into the destination: the destination's deletion pass would take
// the source's files for orphans of the destination.
TEST(UnattendedOverlap, ABindMountOfTheSourceInTheDestinationIsRefused) {
  TempTree t;
  const std::string home = t.MakeFolder("home") + "/";
  t.Write("src/a.txt", "a");
  t.Write("dst/orphan.txt");
  t.MakeFolder("dst/mirror");
  const test::BindMount bind(t.Path("src"), t.Path("dst/mirror"));
  if (!bind.Ready()) GTEST_SKIP() << bind.Why();
  t.Write("job.zwjob", ScriptText(t, {{"src", "dst", "", "delziel=1\r\n"}}));
  const auto result = RunZwilling({t.Path("job.zwjob")}, home, t.Root());
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_NE(result.errorOutput.find("Quell- und Zielverzeichnis überschneiden sich !"),
            std::string::npos)
      << result.errorOutput;
  EXPECT_EQ(t.Read("src/a.txt"), "a");
  EXPECT_TRUE(t.Exists("dst/orphan.txt"));
  EXPECT_FALSE(t.Exists("dst/a.txt"));
}

INSTANTIATE_TEST_SUITE_P(Cases, UnattendedSafetyTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& param) {
                           std::string name;
                           for (const char* p = param.param.name; *p; ++p)
                             name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           return name;
                         });

}  // namespace
}  // namespace zw
