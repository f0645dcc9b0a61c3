// An unattended run of the real program from a Linux folder onto an exFAT stick:
// names that differ only in case are never merged there, and a case-only rename is
// followed.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/exfat_mount.h"
#include "support/plain_files.h"
#include "support/temp_tree.h"
#include "zwilling_process.h"

namespace zw {
namespace {

using test::TempTree;

constexpr std::time_t kOld = 1'600'000'000;
constexpr std::time_t kNew = 1'700'000'000;

TEST(CaseRuleBatch, TwinsFailEveryRunAndACaseOnlyRenameIsFollowed) {
  test::ExfatMount stick;
  if (!stick.Ready()) GTEST_SKIP() << stick.Why();
  TempTree t;
  const std::string home = t.MakeFolder("home") + "/";
  t.Write("src/Foto.jpg", "upper", kNew);
  t.Write("src/foto.jpg", "lower", kNew);
  t.Write("src/a.txt", "renamed and changed", kNew);
  ASSERT_TRUE(test::WriteFileAt(stick.Root() + "A.TXT", "old", kOld));
  // Newer files only, the orphans of the stick deleted.
  t.Write("job.zwjob",
          "[Check]\r\nWroteSuccesful=1\r\n\r\n[Optionen1]\r\nSektionVorhanden=1\r\n"
          "filter=*.*\r\noptionen=0\r\nauswahl=0\r\narchivbit=0\r\nKeinErgebnisfenster1=1\r\n"
          "Source=" +
              t.Path("src") + "\r\nDestination=" + stick.Root() +
              "\r\n\r\n[Einstellungen1]\r\nSektionVorhanden=1\r\nuebergeordneterorder=0\r\n"
              "archvbit=0\r\ndelziel=1\r\n\r\n[Allgemein]\r\nAnzahl=1\r\n");
  std::string first;  // the twin copied, as the source lists them
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    const auto result = test::RunZwilling({t.Path("job.zwjob")}, home, t.Root());
    ASSERT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitStatus, 1) << result.errorOutput;
    const std::string log = t.Read("job.log");
    std::vector<std::string> listing = test::ListedNames(stick.Root());
    const auto renamed = std::find(listing.begin(), listing.end(), "a.txt");
    ASSERT_NE(renamed, listing.end()) << testing::PrintToString(listing);
    listing.erase(renamed);
    ASSERT_EQ(listing.size(), 1u) << testing::PrintToString(listing);
    if (run == 1) first = listing[0];
    EXPECT_EQ(listing[0], first);  // the same twin on every run
    ASSERT_TRUE(first == "Foto.jpg" || first == "foto.jpg") << first;
    const std::string second = first == "Foto.jpg" ? "foto.jpg" : "Foto.jpg";
    EXPECT_NE(log.find("Kopiert wird " + t.Path("src/" + second) + " auf " + stick.Root() + second +
                       "\r\nGelungen? Nein\r\n" +
                       "Name unterscheidet sich nur in der Groß-/Kleinschreibung von " +
                       t.Path("src/" + first) + "\r\n"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("Gelöscht wurde"), std::string::npos) << log;
    // The renamed file is copied once, onto its old copy.
    EXPECT_EQ(log.find("Kopiert wird " + t.Path("src/a.txt")) != std::string::npos, run == 1)
        << log;
    EXPECT_EQ(t.Read("src/" + second), second == "Foto.jpg" ? "upper" : "lower");
  }
}

// Sub-second times and times before 1980, which the stick cannot hold: a second run
// copies nothing under "Nur neuere" and under "Ungleich" without tolerance.
TEST(CaseRuleBatch, SecondRunOntoTheStickCopiesNothing) {
  test::ExfatMount stick;
  if (!stick.Ready()) GTEST_SKIP() << stick.Why();
  TempTree t;
  const std::string home = t.MakeFolder("home") + "/";
  t.Write("src/fein.txt", "sub-second", kNew, 987'654'321);
  t.Write("src/Ordner/alt.txt", "before 1980", 100'000'000, 5);
  const auto job = [&](int rule) {
    t.Write("job.zwjob",
            "[Check]\r\nWroteSuccesful=1\r\n\r\n[Optionen1]\r\nSektionVorhanden=1\r\n"
            "filter=*.*\r\noptionen=" +
                std::to_string(rule) +
                "\r\nauswahl=0\r\narchivbit=0\r\nKeinErgebnisfenster1=1\r\nSource=" +
                t.Path("src") + "\r\nDestination=" + stick.Root() +
                "\r\n\r\n[Einstellungen1]\r\nSektionVorhanden=1\r\nuebergeordneterorder=0\r\n"
                "archvbit=0\r\nmaxminutes=0\r\n\r\n[Allgemein]\r\nAnzahl=1\r\n");
    const auto result = test::RunZwilling({t.Path("job.zwjob")}, home, t.Root());
    EXPECT_EQ(result.exitStatus, 0) << result.errorOutput;
    return t.Read("job.log");
  };
  const std::string first = job(4);
  EXPECT_NE(first.find("2 Dateien kopiert"), std::string::npos) << first;
  EXPECT_NE(first.find("Dateisystem Ziel: exfat"), std::string::npos) << first;
  EXPECT_EQ(first.find("Dateisystem Quelle"), std::string::npos) << first;
  for (const int rule : {0, 5}) {
    const std::string log = job(rule);
    EXPECT_NE(log.find("0 Dateien kopiert"), std::string::npos) << "rule " << rule << "\n" << log;
  }
}

}  // namespace
}  // namespace zw
