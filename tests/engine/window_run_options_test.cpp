// The run's options as the windows' models hold them: each taken from its own
// control, the live part taken again at polling points where the models change
// during the run, and the run's settled values handed back.
#include "engine/window_run_options.h"

#include <gtest/gtest.h>

#include <functional>

namespace zw {
namespace {

// One control changed from its default must change exactly its own option, so that
// an option taken from the wrong control (the two "Shortformat" ticks, say) or not
// taken at all shows.
TEST(RunOptionsOf, TakesEachOptionFromItsControl) {
  struct Case {
    const char* control;
    std::function<void(MainWindowOptions&, SettingsOptions&)> change;
    std::function<void(RunOptions&)> expect;
  };
  using M = MainWindowOptions;
  using S = SettingsOptions;
  using O = RunOptions;
  const Case cases[] = {
      {"Filter", [](M& m, S&) { m.Filter = "*.txt"; }, [](O& o) { o.filter = "*.txt"; }},
      {"Negatecheck", [](M& m, S&) { m.Negatecheck = true; }, [](O& o) { o.negateFilter = true; }},
      {"Deletecheck", [](M& m, S&) { m.Deletecheck = true; }, [](O& o) { o.moveFiles = true; }},
      {"Archivbit", [](M& m, S&) { m.Archivbit = false; },
       [](O& o) { o.onlyArchiveBitSet = false; }},
      {"Optionen", [](M& m, S&) { m.Optionen = 7; }, [](O& o) { o.sourceRule = 7; }},
      {"Auswahl", [](M& m, S&) { m.Auswahl = 2; }, [](O& o) { o.destRule = 2; }},
      {"Dateedit", [](M& m, S&) { m.Dateedit = 45444.75; },
       [](O& o) { o.referenceDate = 45444.75; }},
      {"System", [](M&, S& s) { s.System = true; }, [](O& o) { o.includeSystem = true; }},
      {"ReadOnly", [](M&, S& s) { s.ReadOnly = false; }, [](O& o) { o.includeReadOnly = false; }},
      {"Hidden", [](M&, S& s) { s.Hidden = true; }, [](O& o) { o.includeHidden = true; }},
      {"Uebergeordneterorder", [](M&, S& s) { s.Uebergeordneterorder = false; },
       [](O& o) { o.createParentFolder = false; }},
      {"Createdatefolder", [](M&, S& s) { s.Createdatefolder = true; },
       [](O& o) { o.createDateFolder = true; }},
      {"Anzahlbackups", [](M&, S& s) { s.Anzahlbackups = 5; }, [](O& o) { o.backupCount = 5; }},
      {"Laufendenummer", [](M&, S& s) { s.Laufendenummer = 3; }, [](O& o) { o.backupNumber = 3; }},
      {"Logfileerstellen1", [](M& m, S&) { m.Logfileerstellen1 = false; },
       [](O& o) { o.live.log = false; }},
      {"Shortformat (menu)", [](M& m, S&) { m.Shortformat = false; },
       [](O& o) { o.live.shortLog = false; }},
      {"Keinergebnisfenster1", [](M& m, S&) { m.Keinergebnisfenster1 = true; },
       [](O& o) { o.live.noResultWindow = true; }},
      {"Shortformat (settings)", [](M&, S& s) { s.Shortformat = false; },
       [](O& o) { o.live.rowsOnlyCopied = false; }},
      {"Maxminutes", [](M&, S& s) { s.Maxminutes = 2.5; },
       [](O& o) { o.live.toleranceMinutes = 2.5; }},
      {"Delquelle", [](M&, S& s) { s.Delquelle = true; },
       [](O& o) { o.live.deleteSourceOrphans = true; }},
      {"Delziel", [](M&, S& s) { s.Delziel = true; },
       [](O& o) { o.live.deleteDestOrphans = true; }},
      {"Bigdelete", [](M&, S& s) { s.Bigdelete = false; },
       [](O& o) { o.live.confirmLargeDeletions = false; }},
      {"Overwritero", [](M&, S& s) { s.Overwritero = false; },
       [](O& o) { o.live.overwriteReadOnly = false; }},
      {"Archvbit", [](M&, S& s) { s.Archvbit = false; },
       [](O& o) { o.live.resetArchiveBit = false; }},
      {"Versionen", [](M&, S& s) { s.Versionen = true; }, [](O& o) { o.live.keepVersions = true; }},
      {"Versionentage", [](M&, S& s) { s.Versionentage = 0; },
       [](O& o) { o.live.versionDays = 0; }},
  };
  const RunOptions defaults = RunOptionsOf(MainWindowOptions{}, SettingsOptions{});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.control);
    MainWindowOptions main;
    SettingsOptions settings;
    c.change(main, settings);
    RunOptions expected = defaults;
    c.expect(expected);
    ASSERT_NE(expected, defaults) << "the case changes an option";
    EXPECT_EQ(RunOptionsOf(main, settings), expected);
  }
}

TEST(ModelOptionsSource, TakesTheLivePartAtPollsOnlyWhenAskedTo) {
  for (const auto polls :
       {ModelOptionsSource::LivePolls::Take, ModelOptionsSource::LivePolls::Keep}) {
    const bool takes = polls == ModelOptionsSource::LivePolls::Take;
    SCOPED_TRACE(takes ? "take" : "keep");
    MainWindowOptions main;
    SettingsOptions settings;
    ModelOptionsSource source(main, settings, polls);
    RunOptions options = source.Options();
    options.live.rowsOnlyCopied = false;  // changed by whoever hosts the run
    settings.Delziel = true;              // changed in the models during the run
    main.Negatecheck = true;              // taken at the start only
    source.Poll(options.live);
    EXPECT_EQ(options.live.deleteDestOrphans, takes);
    EXPECT_EQ(options.live.rowsOnlyCopied, takes) << "the models' value, when taken";
    EXPECT_FALSE(options.negateFilter);
  }
}

TEST(ModelOptionsSource, HandsTheSettledValuesAndTheBackupNumberBack) {
  MainWindowOptions main;
  main.Filter = " ";
  main.Optionen = -1;
  main.Auswahl = 9;
  main.Negatecheck = true;
  SettingsOptions settings;
  ModelOptionsSource source(main, settings);
  RunOptions settled = source.Options();
  settled.filter = "*.*";
  settled.sourceRule = 0;
  settled.destRule = 0;
  settled.negateFilter = false;  // not the run's to hand back
  source.Settled(settled);
  source.BackupNumberLeft(4);
  EXPECT_EQ(main.Filter, "*.*");
  EXPECT_EQ(main.Optionen, 0);
  EXPECT_EQ(main.Auswahl, 0);
  EXPECT_TRUE(main.Negatecheck);
  EXPECT_EQ(settings.Laufendenummer, 4);
}

}  // namespace
}  // namespace zw
