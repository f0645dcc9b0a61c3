#include "session/application.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>

#include "common/platform/file_system.h"
#include "persistence/ini_file.h"
#include "persistence/script_files.h"
#include "support/recording_host.h"
#include "support/temp_tree.h"

namespace zw {
namespace {

using test::RecordingHost;
using test::TempTree;

constexpr DateTime kNow = 45500.625;  // 2024-07-29 15:00

// An application started the way the program starts, inside a temporary home.
class ApplicationTest : public ::testing::Test {
 protected:
  std::unique_ptr<Application> Start(RecordingHost& trees) {
    auto app = std::make_unique<Application>(platform::RealFileSystem());
    app->format = FormatSettings::German();
    app->now = [] { return kNow; };
    const std::string home = tree.Root().substr(0, tree.Root().size() - 1);
    app->paths = InitialSettingsPaths([home](const char* name) -> const char* {
      return std::string_view(name) == "HOME" ? home.c_str() : nullptr;
    });
    MainWindowFormCreate(*app, trees);
    SettingsDialogFormCreate(*app);
    return app;
  }
  std::string SettingsFile() const {
    return tree.Path(".config/Haselwerk/zwilling/Zwilling/zwilling.ini");
  }

  TempTree tree;
};

TEST_F(ApplicationTest, FirstStartKeepsTheDesignState) {
  RecordingHost trees;
  trees.selected[0] = "/default/";
  auto app = Start(trees);
  EXPECT_EQ(app->paths.SettingsFile, SettingsFile());
  EXPECT_EQ(trees.selected[0], "/default/");
  EXPECT_TRUE(trees.treeEvents.empty());
  EXPECT_DOUBLE_EQ(app->main.Dateedit, std::floor(kNow) + kDesignPickerTime);
  EXPECT_EQ(app->main.Filter, "*.*");
  EXPECT_EQ(app->script.Nummer, 0);
  EXPECT_EQ(app->script.Scriptname, tree.Root() + "LastScript.zwjob");
  EXPECT_FALSE(tree.Exists("LastScript.zwjob"));
}

TEST_F(ApplicationTest, CloseAndRestartBringBackFoldersAndOptions) {
  tree.MakeFolder("src");
  tree.MakeFolder("dst");
  tree.MakeFolder("Documents");
  {
    RecordingHost trees;
    auto app = Start(trees);
    app->main.Filter = "*.pdf";
    app->main.Dateedit = 40000.25;  // 06:00
    app->settings.Anzahlbackups = 2;
    trees.selected[0] = tree.Path("src");
    trees.selected[1] = tree.Path("dst");
    MainWindowFormClose(*app, trees, std::nullopt);
    EXPECT_TRUE(app->state.AbortRequested);
  }
  const IniFile saved = IniFile::Load(SettingsFile());
  EXPECT_EQ(saved.Get("Lastval", "Source"), tree.Path("src"));
  EXPECT_FALSE(saved.Get(kMainWindowForm, "Width"));    // no window, no position
  EXPECT_FALSE(saved.HasSection(kSettingsDialogForm));  // the dialog was never closed

  RecordingHost trees;
  auto app = Start(trees);
  EXPECT_EQ(trees.selected[0], tree.Path("src"));
  EXPECT_EQ(trees.selected[1], tree.Path("dst"));
  EXPECT_EQ(app->main.Filter, "*.pdf");
  EXPECT_DOUBLE_EQ(app->main.Dateedit, std::floor(kNow) + 0.25);  // today, restored time
  EXPECT_EQ(app->settings.Anzahlbackups, 0);
  EXPECT_EQ(app->script.Scriptname, tree.Path("Documents/LastScript.zwjob"));

  // A folder removed since the last run is ignored at the next start.
  MainWindowFormClose(*app, trees, WindowGeometry{10, 20, 800, 600});
  EXPECT_EQ(IniFile::Load(SettingsFile()).Get(kMainWindowForm, "Width"), "800");
  std::filesystem::remove(tree.Path("dst"));
  RecordingHost later;
  later.selected[1] = "/tree-default/";
  Start(later);
  EXPECT_EQ(later.selected[0], tree.Path("src"));
  EXPECT_EQ(later.selected[1], "/tree-default/");
}

TEST_F(ApplicationTest, SettingsFileMovesIntoItsFinalFolder) {
  tree.Write(".config/Haselwerk/zwilling/zwilling.ini",
             "[Check]\r\nWroteSuccesful=1\r\n\r\n[Anwendungsfenster]\r\nSektionVorhanden="
             "1\r\nfilter=*.old\r\n");
  RecordingHost trees;
  auto app = Start(trees);
  EXPECT_EQ(app->main.Filter, "*.old");
  EXPECT_FALSE(tree.Exists(".config/Haselwerk/zwilling/zwilling.ini"));
  EXPECT_TRUE(tree.Exists(".config/Haselwerk/zwilling/Zwilling/zwilling.ini"));
}

TEST_F(ApplicationTest, DialogsSaveOnCloseAndThePasswordStaysOut) {
  RecordingHost trees;
  auto app = Start(trees);
  app->settings.Delquelle = true;
  SettingsDialogFormClose(*app);
  NetworkDialogFormCreate(*app);
  app->network.Buchstabe = "X";
  app->network.Passwort = "geheim";
  NetworkDialogDestroy(*app, WindowGeometry{1, 2, 300, 200});

  auto again = Start(trees);
  EXPECT_TRUE(again->settings.Delquelle);
  ASSERT_TRUE(NetworkDialogFormCreate(*again));
  EXPECT_EQ(again->network.Buchstabe, "X");
  EXPECT_EQ(again->network.Passwort, "");
  EXPECT_EQ(tree.Read(".config/Haselwerk/zwilling/Zwilling/zwilling.ini").find("geheim"),
            std::string::npos);
}

}  // namespace
}  // namespace zw
