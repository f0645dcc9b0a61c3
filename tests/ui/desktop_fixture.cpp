#include "ui/desktop_fixture.h"

#include <QApplication>
#include <QFileSystemModel>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

#include "common/platform/file_system.h"
#include "persistence/settings_paths.h"
#include "ui/folder_tree.h"
#include "ui/main_window.h"
#include "ui/run_controller.h"

namespace zw::ui::test {

namespace {

void SaveEnv(const char* name, std::string& value, bool& had) {
  const char* v = std::getenv(name);
  had = v != nullptr;
  if (had) value = v;
}

void RestoreEnv(const char* name, const std::string& value, bool had) {
  if (had) {
    setenv(name, value.c_str(), 1);
  } else {
    unsetenv(name);
  }
}

}  // namespace

void DesktopTest::SetUp() {
  SaveEnv("HOME", oldHome_, hadHome_);
  SaveEnv("XDG_CONFIG_HOME", oldConfig_, hadConfig_);
  SaveEnv("XDG_STATE_HOME", oldState_, hadState_);
  setenv("HOME", home.Root().c_str(), 1);
  setenv("XDG_CONFIG_HOME", home.Path(".config").c_str(), 1);
  setenv("XDG_STATE_HOME", home.Path(".local/state").c_str(), 1);
  home.MakeFolder("Documents");

  UiHooks& hooks = Hooks();
  hooks.message = [this](QWidget*, MessageKind kind, const QString& text) {
    messages.push_back({kind, text});
    return kind == MessageKind::Question ? answerYes : true;
  };
  hooks.fileDialog = [this](QWidget*, const FileDialogRequest& request) {
    fileDialogs.push_back(request);
    return fileDialogAnswer;
  };
  hooks.openUrl = [this](const QUrl& url) {
    openedUrls.push_back(url);
    return openUrlAnswer;
  };
  hooks.registerFileAssociation = [this] { ++fileAssociationRegistrations; };
  // The trees see the private home folder and the test's own volumes, never the
  // machine's mounts.
  home.MakeFolder("run");
  volumes.home = home.Root();
  volumes.user = "tester";
  volumes.runtimeDir = home.Path("run");
  volumes.mediaRoots = {home.Path("media"), home.Path("mnt")};
  hooks.volumeSources = [this] { return volumes; };
}

void DesktopTest::TearDown() {
  Stop();
  ResetHooks();
  RestoreEnv("HOME", oldHome_, hadHome_);
  RestoreEnv("XDG_CONFIG_HOME", oldConfig_, hadConfig_);
  RestoreEnv("XDG_STATE_HOME", oldState_, hadState_);
}

void DesktopTest::Start(std::vector<std::string> arguments) {
  app = std::make_unique<Application>(platform::RealFileSystem());
  app->paths = InitialSettingsPaths();
  app->format = FormatSettings::German();
  app->arguments = std::move(arguments);
  session = std::make_unique<DesktopSession>(*app, power, drive, &keyring);
}

void DesktopTest::Stop() {
  if (!session) return;
  Main().close();
  session.reset();
  app.reset();
}

void DesktopTest::Restart() {
  Stop();
  Start();
}

void DesktopTest::ClickFolder(FolderTree* tree, const std::string& path) {
  auto* model = qobject_cast<QFileSystemModel*>(tree->model());
  ASSERT_NE(model, nullptr);
  const QModelIndex index = model->index(QString::fromStdString(path));
  ASSERT_TRUE(index.isValid()) << path;
  // The model reads folders in the background, and other tests add and remove
  // folders in /tmp, so rows move between event-loop turns. Finding the row and
  // clicking it happen within one turn; a click that hit a moving row is repeated.
  const bool selected = QTest::qWaitFor(
      [&] {
        tree->scrollTo(index);
        const QRect rect = tree->visualRect(index);
        if (rect.isEmpty() || tree->indexAt(rect.center()) != index) return false;
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
        return tree->SelectedPath() == QString::fromStdString(path);
      },
      10000);
  ASSERT_TRUE(selected) << path;
}

void DesktopTest::DuringRun(std::function<bool()> fn) {
  // Asked on the window's thread at every polling point of the run, with the window
  // showing what the run has shown so far while the run waits, and whenever the
  // window's event loop turns during the run (a question's box included).
  auto done = std::make_shared<bool>(false);
  auto ask = [done, fn = std::move(fn)] {
    if (!*done) *done = fn();
    return *done;
  };
  session->Runs().Host().ObservePolls(ask);
  auto* timer = new QTimer(&Main());
  timer->setInterval(0);
  QObject::connect(timer, &QTimer::timeout, timer, [this, timer, done, ask] {
    if (*done || (session && session->Runs().Busy() && ask())) {
      timer->stop();
      timer->deleteLater();
    }
  });
  timer->start();
}

void DesktopTest::WaitForRun() {
  ASSERT_TRUE(QTest::qWaitFor([this] { return !session->Runs().Busy(); }, 120000))
      << "the run did not end";
}

std::string DesktopTest::SettingsFileText() const {
  std::ifstream in(
      app ? app->paths.SettingsFile : home.Path(".config/Haselwerk/zwilling/Zwilling/zwilling.ini"),
      std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace zw::ui::test
