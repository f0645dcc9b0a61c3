#include "persistence/settings_paths.h"

#include <gtest/gtest.h>

#include <map>

#include "support/temp_tree.h"

namespace zw {
namespace {

using test::TempTree;

EnvironmentLookup Env(std::map<std::string, std::string> vars) {
  return [vars = std::move(vars)](const char* name) -> const char* {
    const auto it = vars.find(name);
    return it == vars.end() ? nullptr : it->second.c_str();
  };
}

TEST(SettingsPathsTest, FollowsTheXdgFolders) {
  TempTree home;
  const std::string h = home.Root().substr(0, home.Root().size() - 1);

  // Defaults: ~/.config, and the home folder while ~/Documents does not exist.
  SettingsPaths paths = InitialSettingsPaths(Env({{"HOME", h}}));
  EXPECT_EQ(paths.SettingsFolder, h + "/.config/Haselwerk/zwilling/");
  EXPECT_EQ(paths.SettingsFile, h + "/.config/Haselwerk/zwilling/zwilling.ini");
  EXPECT_EQ(paths.DocumentsFolder, h + "/");
  EXPECT_TRUE(home.Exists(".config/Haselwerk/zwilling"));

  home.MakeFolder("Documents");
  EXPECT_EQ(InitialSettingsPaths(Env({{"HOME", h}})).DocumentsFolder, h + "/Documents/");

  // XDG_CONFIG_HOME and the documents folder named in user-dirs.dirs.
  home.MakeFolder("Dokumente mit \"Zeichen\"");
  home.Write("cfg/user-dirs.dirs",
             "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
             "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente mit \\\"Zeichen\\\"\"\n");
  paths = InitialSettingsPaths(Env({{"HOME", h}, {"XDG_CONFIG_HOME", h + "/cfg"}}));
  EXPECT_EQ(paths.SettingsFile, h + "/cfg/Haselwerk/zwilling/zwilling.ini");
  EXPECT_EQ(paths.DocumentsFolder, h + "/Dokumente mit \"Zeichen\"/");

  // A relative XDG_CONFIG_HOME is invalid and ignored; a named folder that does not
  // exist falls back.
  home.Write(".config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"/nonexistent/zw-docs\"\n");
  paths = InitialSettingsPaths(Env({{"HOME", h}, {"XDG_CONFIG_HOME", "relative"}}));
  EXPECT_EQ(paths.SettingsFolder, h + "/.config/Haselwerk/zwilling/");
  EXPECT_EQ(paths.DocumentsFolder, h + "/Documents/");
}

TEST(SettingsPathsTest, MoveSettingsFolderMovesOnceAndNeverOverwrites) {
  TempTree tree;
  SettingsPaths paths;
  paths.SettingsFolder = tree.Path("Haselwerk/zwilling/");
  paths.SettingsFile = paths.SettingsFolder + "zwilling.ini";
  tree.Write("Haselwerk/zwilling/zwilling.ini", "[A]\r\nx=1\r\n");
  tree.Write("Haselwerk/zwilling/other.ini", "old");
  tree.Write("Haselwerk/zwilling/Zwilling/other.ini", "new");

  MoveSettingsFolder(paths, {"zwilling.ini", "other.ini", "absent.ini"});
  EXPECT_EQ(paths.SettingsFolder, tree.Path("Haselwerk/zwilling/Zwilling/"));
  EXPECT_EQ(paths.SettingsFile, tree.Path("Haselwerk/zwilling/Zwilling/zwilling.ini"));
  EXPECT_EQ(tree.Read("Haselwerk/zwilling/Zwilling/zwilling.ini"), "[A]\r\nx=1\r\n");
  EXPECT_FALSE(tree.Exists("Haselwerk/zwilling/zwilling.ini"));
  EXPECT_EQ(tree.Read("Haselwerk/zwilling/Zwilling/other.ini"), "new");
  EXPECT_EQ(tree.Read("Haselwerk/zwilling/other.ini"), "old");
}

TEST(SettingsPathsTest, MoveSettingsFolderFailureKeepsThePaths) {
  TempTree tree;
  tree.Write("cfg/Zwilling", "a file where the folder should be");
  tree.Write("cfg/zwilling.ini", "[A]\r\n");
  SettingsPaths paths;
  paths.SettingsFolder = tree.Path("cfg/");
  paths.SettingsFile = tree.Path("cfg/zwilling.ini");
  MoveSettingsFolder(paths, {"zwilling.ini"});
  EXPECT_EQ(paths.SettingsFile, tree.Path("cfg/zwilling.ini"));
  EXPECT_TRUE(tree.Exists("cfg/zwilling.ini"));

  // A listed name that is not a plain file name is refused.
  TempTree other;
  paths.SettingsFolder = other.Path("cfg/");
  paths.SettingsFile = other.Path("cfg/zwilling.ini");
  other.Write("secret", "s");
  MoveSettingsFolder(paths, {"../secret"});
  EXPECT_EQ(paths.SettingsFile, other.Path("cfg/zwilling.ini"));
  EXPECT_TRUE(other.Exists("secret"));
}

TEST(SettingsPathsTest, ChangeFileExt) {
  EXPECT_EQ(ChangeFileExt("/jobs/Nacht.zwjob", ".log"), "/jobs/Nacht.log");
  EXPECT_EQ(ChangeFileExt("/jobs/Nacht", ".log"), "/jobs/Nacht.log");
  EXPECT_EQ(ChangeFileExt("/a.b/Nacht", ".bak"), "/a.b/Nacht.bak");
  EXPECT_EQ(ChangeFileExt("/a/x.tar.gz", ".bak"), "/a/x.tar.bak");
  EXPECT_EQ(ChangeFileExt("zwilling", ".ini"), "zwilling.ini");
}

}  // namespace
}  // namespace zw
