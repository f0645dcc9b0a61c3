// A script from the command line does the same in the desktop session, headless, and
// with a display that cannot be reached: same folders, log, messages, exit status.
#include <gtest/gtest.h>
#include <locale.h>

#include <QString>
#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/zwilling_process.h"
#include "persistence/ini_file.h"
#include "support/temp_tree.h"
#include "ui/desktop_fixture.h"

namespace zw::ui::test {
namespace {

using zw::test::RunZwilling;
using zw::test::TempTree;

constexpr std::time_t kFileTime = 1700000000;

// What one run left behind, with the run's own folder written as "<w>/".
struct Outcome {
  int status = -1;
  std::vector<std::string> messages;  // error boxes, or the error lines on stderr
  std::vector<std::string> files;     // every file and folder with its content
  std::string log;
  std::string lastSource, lastDest;
};

std::string Normalized(std::string text, const std::string& root) {
  for (std::size_t at; (at = text.find(root)) != std::string::npos;)
    text.replace(at, root.size(), "<w>/");
  return text;
}

struct Layout {
  const char* name;
  bool sourceExists;
  bool destExists;
};

// The job of the case in tree: src/ with two files, dst/ when wanted.
void Prepare(const TempTree& tree, const Layout& layout) {
  if (layout.sourceExists) {
    tree.Write("src/a.txt", "alpha", kFileTime);
    tree.Write("src/sub/b.txt", "beta", kFileTime);
  }
  if (layout.destExists) tree.Write("dst/old.txt", "old", kFileTime);
  tree.Write(
      "job.zwjob",
      "[Check]\r\nWroteSuccesful=1\r\n\r\n[Optionen1]\r\nSektionVorhanden=1\r\nfilter=*.*\r\n"
      "optionen=4\r\nauswahl=0\r\nLogfileerstellen1=1\r\nShortformat=0\r\nSource=" +
          tree.Path("src") + "\r\nDestination=" + tree.Path("dst") +
          "\r\n\r\n[Einstellungen1]\r\nSektionVorhanden=1\r\nuebergeordneterorder=0\r\n\r\n"
          "[Allgemein]\r\nAnzahl=1\r\n");
}

void Collect(const TempTree& tree, const std::string& settingsFile, Outcome& out) {
  for (const std::string& f : tree.List()) {
    if (f.starts_with("job.") || f.starts_with("home/")) continue;
    out.files.push_back(f + (f.ends_with('/') ? "" : "=" + tree.Read(f)));
  }
  out.log = Normalized(tree.Read("job.log"), tree.Root());
  const IniFile settings = IniFile::Load(settingsFile);
  out.lastSource = Normalized(settings.Get("Lastval", "Source").value_or("?"), tree.Root());
  out.lastDest = Normalized(settings.Get("Lastval", "Destination").value_or("?"), tree.Root());
}

std::vector<std::string> ErrorLines(const std::string& errorOutput) {
  std::vector<std::string> lines;
  std::istringstream in(errorOutput);
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with("Fehler: ")) lines.push_back(line.substr(8));
  }
  return lines;
}

class DisplayParityTest : public DesktopTest, public ::testing::WithParamInterface<Layout> {
 protected:
  Outcome Desktop() {
    Prepare(work, GetParam());
    Start({work.Path("job.zwjob")});
    Outcome out;
    out.status = session->RunCommandLine();
    for (const ShownMessage& m : messages) out.messages.push_back(m.text.toStdString());
    const std::string settingsFile = app->paths.SettingsFile;
    Stop();
    Collect(work, settingsFile, out);
    return out;
  }

  Outcome Program(const std::vector<std::string>& env) {
    TempTree tree;
    Prepare(tree, GetParam());
    const std::string home = tree.MakeFolder("home") + "/";
    const auto result = RunZwilling({tree.Path("job.zwjob")}, home, tree.Root(), 60, env);
    EXPECT_FALSE(result.timedOut);
    Outcome out;
    out.status = result.exitStatus;
    out.messages = ErrorLines(result.errorOutput);
    Collect(tree, home + ".config/Haselwerk/zwilling/Zwilling/zwilling.ini", out);
    return out;
  }

  static void ExpectSame(const Outcome& desktop, const Outcome& other) {
    EXPECT_EQ(other.status, desktop.status);
    EXPECT_EQ(other.files, desktop.files);
    EXPECT_EQ(other.log, desktop.log);
    EXPECT_EQ(other.lastSource, desktop.lastSource);
    EXPECT_EQ(other.lastDest, desktop.lastDest);
    // Every box of the desktop run is a line on stderr, in the same order (stderr may
    // carry more: the unattended summary lines).
    std::size_t next = 0;
    for (const std::string& line : other.messages) {
      if (next < desktop.messages.size() && line == desktop.messages[next]) ++next;
    }
    EXPECT_EQ(next, desktop.messages.size())
        << (desktop.messages.empty() ? "" : desktop.messages[0]);
  }
};

// The program's date texts follow the locale; both paths use the German one.
const std::vector<std::string> kGerman = {"LC_ALL=de_DE.UTF-8"};

TEST_P(DisplayParityTest, DesktopHeadlessAndUnreachableDisplayAgree) {
  const locale_t german = newlocale(LC_ALL_MASK, "de_DE.UTF-8", locale_t{});
  if (!german)
    GTEST_SKIP() << "the German locale is not installed (scripts/install-deps.sh makes it)";
  freelocale(german);
  const Outcome desktop = Desktop();
  {
    SCOPED_TRACE("headless");
    ExpectSame(desktop, Program(kGerman));
  }
  for (const char* setting : {"DISPLAY=:55", "QT_QPA_PLATFORM=offscreen"}) {
    // A display that cannot be reached, and one that nobody sees.
    SCOPED_TRACE(setting);
    std::vector<std::string> env = kGerman;
    env.push_back(setting);
    ExpectSame(desktop, Program(env));
  }
  const Layout& layout = GetParam();
  if (!layout.sourceExists) {
    EXPECT_EQ(desktop.status, 1);
    EXPECT_EQ(desktop.messages, std::vector<std::string>{"Quellverzeichnis nicht gefunden !"});
    EXPECT_EQ(desktop.lastSource, "<w>/src");
  } else {
    EXPECT_EQ(desktop.status, 0);
    EXPECT_TRUE(desktop.messages.empty());
    EXPECT_NE(std::find(desktop.files.begin(), desktop.files.end(), "dst/sub/b.txt=beta"),
              desktop.files.end());
    EXPECT_EQ(desktop.lastDest, "<w>/dst");
  }
}

INSTANTIATE_TEST_SUITE_P(Jobs, DisplayParityTest,
                         ::testing::Values(Layout{"Normal", true, true},
                                           Layout{"MissingDestination", true, false},
                                           Layout{"MissingSource", false, true}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(DesktopWithoutDisplay, EndsWithAGermanMessageAndStatusTwo) {
  TempTree tree;
  const std::string home = tree.MakeFolder("home") + "/";
  for (const std::vector<std::string>& env :
       {std::vector<std::string>{"DISPLAY=:55"}, std::vector<std::string>{}}) {
    const auto result = RunZwilling({}, home, tree.Root(), 60, env);
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_TRUE(result.errorOutput.starts_with("Zwilling: Keine Anzeige erreichbar ("))
        << result.errorOutput;
    EXPECT_EQ(result.errorOutput.find("could not connect"), std::string::npos);
  }
}

}  // namespace
}  // namespace zw::ui::test
