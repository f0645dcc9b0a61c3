// Unit files as systemd reads them: escaped names (against systemd-escape where it
// is installed), ExecStart= words that come back unchanged, and generated units that
// systemd-analyze verify accepts without a single remark.
#include "persistence/unit_files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/temp_tree.h"

namespace zw {
namespace {

bool Installed(const std::string& program) {
  return test::RunProgram({program, "--version"}, {"PATH=/usr/bin:/bin"}, 20).status == 0;
}

struct EscapeCase {
  std::string input;
  std::string plain;  // systemd-escape
  std::string path;   // systemd-escape --path
};

const std::vector<EscapeCase> kEscapeCases = {
    {"/media/anna/USB STICK", "-media-anna-USB\\x20STICK", "media-anna-USB\\x20STICK"},
    {"/home/a-b/Nacht.zwjob", "-home-a\\x2db-Nacht.zwjob", "home-a\\x2db-Nacht.zwjob"},
    {"/home/u/.versteckt/x", "-home-u-.versteckt-x", "home-u-.versteckt-x"},
    {"/.punkt", "-.punkt", "\\x2epunkt"},
    {"//media//disk/", "--media--disk-", "media-disk"},
    {"/", "-", "-"},
    {"/Größe:_%$\\", "-Gr\\xc3\\xb6\\xc3\\x9fe:_\\x25\\x24\\x5c",
     "Gr\\xc3\\xb6\\xc3\\x9fe:_\\x25\\x24\\x5c"},
};

TEST(UnitFilesTest, EscapesNamesAsSystemdEscapeDoes) {
  for (const EscapeCase& c : kEscapeCases) {
    EXPECT_EQ(SystemdEscape(c.input), c.plain) << c.input;
    EXPECT_EQ(SystemdEscapePath(c.input), c.path) << c.input;
  }
  EXPECT_EQ(MountUnitName("/media/anna/USB STICK"), "media-anna-USB\\x20STICK.mount");
  EXPECT_EQ(SystemdEscapePath("/a/../b"), "");
  EXPECT_EQ(SystemdEscapePath("/a/./b"), "");
  if (!Installed("systemd-escape")) GTEST_SKIP() << "systemd-escape is not installed";
  for (const EscapeCase& c : kEscapeCases) {
    const auto plain = test::RunProgram({"systemd-escape", "--", c.input}, {"PATH=/usr/bin:/bin"});
    EXPECT_EQ(plain.output, c.plain + "\n") << c.input;
    const auto path =
        test::RunProgram({"systemd-escape", "--path", "--", c.input}, {"PATH=/usr/bin:/bin"});
    EXPECT_EQ(path.output, c.path + "\n") << c.input;
  }
}

TEST(UnitFilesTest, QuotedWordsComeBackUnchanged) {
  EXPECT_EQ(QuoteUnitWord("/a b/\"x\"\\%h$HOME"), "\"/a b/\\\"x\\\"\\\\%%h$$HOME\"");
  for (const std::string text : {"", "plain", "with space", "quote\"s", "back\\slash\\", "%n%%",
                                 "$VAR ${X} $$", "tab\tline\nend", "Ümläute €", ";", "\x7f"}) {
    std::string back;
    ASSERT_TRUE(UnquoteUnitWord(QuoteUnitWord(text), back)) << text;
    EXPECT_EQ(back, text);
  }
  std::string back;
  EXPECT_FALSE(UnquoteUnitWord("unquoted", back));
  EXPECT_FALSE(UnquoteUnitWord("\"a\"b\"", back));
  EXPECT_EQ(UnitLineText("a%b\nc\\"), "a%%b?c\\ ");
}

TEST(UnitFilesTest, OnCalendarNamesTheTimeAndDay) {
  EXPECT_EQ(OnCalendarValue({false, 0, 2, 30}), "*-*-* 02:30:00");
  EXPECT_EQ(OnCalendarValue({true, 6, 23, 5}), "Sun *-*-* 23:05:00");
}

// systemd-analyze verify on the units of a script whose path holds everything a
// unit file treats specially; its output must be empty.
TEST(UnitFilesTest, GeneratedUnitsPassSystemdAnalyzeVerify) {
  if (!Installed("systemd-analyze")) GTEST_SKIP() << "systemd-analyze is not installed";
  test::TempTree tree;
  const std::string runtime = tree.MakeFolder("runtime");
  const std::string script = tree.Write("Sich $HOME %h \"x\" \\ ü/Nacht.zwjob", "[Allgemein]\r\n");
  const UnitTexts texts{"Zwilling: Nacht.zwjob 100% täglich", "/bin/true", script, "daily 02:30"};
  const std::vector<std::pair<std::string, std::string>> units = {
      {"zwilling-zeit-x.timer", TimerUnit(texts, {true, 0, 2, 30})},
      {"zwilling-zeit-x.service", TimerServiceUnit(texts)},
      {"zwilling-laufwerk-x.service",
       DriveServiceUnit(texts, {"media-anna-USB\\x20STICK.mount", "mnt-b.mount"})}};
  std::vector<std::string> argv{"systemd-analyze", "verify", "--user", "--man=no",
                                "--generators=no"};
  for (const auto& [name, text] : units) argv.push_back(tree.Write("units/" + name, text));
  const auto result = test::RunProgram(
      argv, {"PATH=/usr/bin:/bin", "XDG_RUNTIME_DIR=" + runtime, "HOME=" + tree.Root()});
  EXPECT_EQ(result.status, 0) << result.output;
  EXPECT_EQ(result.output, "");

  const std::string& service = units[1].second;
  EXPECT_NE(service.find("ExecStart=\"/bin/true\" " + QuoteUnitWord(script) + "\n"),
            std::string::npos);
  for (const char* line : {"Nice=10\n", "IOSchedulingClass=idle\n", "Type=oneshot\n"})
    EXPECT_NE(service.find(line), std::string::npos) << line;
  EXPECT_NE(units[0].second.find("OnCalendar=Mon *-*-* 02:30:00\nPersistent=true\n"),
            std::string::npos);
  EXPECT_NE(units[2].second.find("WantedBy=media-anna-USB\\x20STICK.mount mnt-b.mount\n"),
            std::string::npos);
  std::string back;
  ASSERT_TRUE(UnquoteUnitWord(UnitKeyValue(service, "X-Zwilling-Skript"), back));
  EXPECT_EQ(back, script);
}

}  // namespace
}  // namespace zw
