// The dialog "Netzwerklaufwerk verbinden" in the desktop program, on a fake drive
// and keyring: its fields, the attempt at start and after OK, the message, the wait
// cursor, the corrections on close and what is stored where.
#include "ui/network_dialog.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "ui/desktop_fixture.h"
#include "ui/main_window.h"

namespace zw::ui::test {
namespace {

using platform::NetworkFailure;

class NetworkDialogTest : public DesktopTest {
 protected:
  // Opens the dialog from the menu and runs fn inside it once it is up.
  void Open(std::function<void(Tnetzwerklaufwerksform&)> fn) {
    Tnetzwerklaufwerksform& d = session->NetworkDialog();
    QTimer::singleShot(0, &d, [&d, fn = std::move(fn)] {
      ASSERT_TRUE(d.isVisible());
      ASSERT_TRUE(d.isModal());
      fn(d);
    });
    Main().Action("Netzerklaufwerk1")->trigger();
    EXPECT_FALSE(d.isVisible());
  }
  void StoreUser(const std::string& user) {
    home.Write(
        ".config/Haselwerk/zwilling/Zwilling/zwilling.ini",
        "[Check]\r\nWroteSuccesful=1\r\n\r\n[Netzwerklaufwerksform]\r\nSektionVorhanden=1\r\n"
        "buchstabe=N:\r\nnetzwerklaufwerk=\\\\nas\\daten\r\nbenutzername=" +
            user + "\r\n");
  }
  static QString LabelOf(QWidget* edit) {
    for (QLabel* label : edit->parentWidget()->findChildren<QLabel*>())
      if (label->buddy() == edit) return label->text() + "|" + label->toolTip();
    return "";
  }
};

TEST_F(NetworkDialogTest, FirstStartShowsTheDesignFieldsAndMakesNoAttempt) {
  Start();
  session->Show();
  EXPECT_TRUE(drive.connects.empty());
  EXPECT_TRUE(messages.empty());
  EXPECT_TRUE(keyring.reads.empty());  // no user: the keyring is not asked
  Tnetzwerklaufwerksform& d = session->NetworkDialog();
  EXPECT_EQ(d.windowTitle(), "Netzwerklaufwerk verbinden");
  EXPECT_EQ(LabelOf(d.Buchstabe), "Buchstabe:|Nur Laufwerk und doppelpunkt");
  EXPECT_EQ(LabelOf(d.Netzwerklaufwerk), "Netzwerklaufwerk:|Ohne abschließenden Backslash");
  EXPECT_EQ(LabelOf(d.Benutzername), "Benutzername:|");
  EXPECT_EQ(LabelOf(d.Passwort), "Passwort:|");
  EXPECT_EQ(d.Buchstabe->text(), "Z");
  EXPECT_EQ(d.Netzwerklaufwerk->text(), "\\\\Server\\Verzeichnis");
  EXPECT_EQ(d.Benutzername->text(), "") << "no user: an empty field";
  EXPECT_EQ(d.Benutzername->placeholderText(), "Benutzername");
  EXPECT_EQ(d.Passwort->text(), "");
  EXPECT_EQ(d.Passwort->echoMode(), QLineEdit::Password);
  EXPECT_TRUE(Main().Action("Netzerklaufwerk1")->isEnabled());

  Open([](Tnetzwerklaufwerksform& dialog) {
    dialog.Buchstabe->clear();
    QTest::keyClicks(dialog.Buchstabe, "xyz");  // at most two characters
    EXPECT_EQ(dialog.Buchstabe->text(), "xy");
    dialog.close();  // the close box: the corrections, no attempt
  });
  EXPECT_EQ(session->NetworkDialog().Buchstabe->text(), "x:");
  EXPECT_TRUE(drive.connects.empty());

  // Abbrechen closes as the close box does; a user typed and removed again is no user.
  Open([](Tnetzwerklaufwerksform& dialog) {
    QTest::keyClicks(dialog.Benutzername, "anna");
    dialog.Benutzername->clear();
    dialog.Abbrechenbut->click();
  });
  EXPECT_TRUE(drive.connects.empty());
  EXPECT_EQ(app->network.Benutzername, "Benutzername");
}

TEST_F(NetworkDialogTest, StartConnectsWithTheKeyringPasswordAndShowsTheWait) {
  StoreUser("anna");
  keyring.entries["anna@\\\\nas\\daten"] = "geheim";
  drive.failure = NetworkFailure::TimedOut;  // a server that never answers
  drive.waitsPerCall = 5;
  int waitCursors = 0;
  drive.onWait = [&] {
    const QCursor* cursor = QApplication::overrideCursor();
    if (cursor && cursor->shape() == Qt::WaitCursor) ++waitCursors;
  };
  Start();
  EXPECT_TRUE(drive.connects.empty());  // not before the main window shows
  session->Show();
  ASSERT_EQ(drive.connects.size(), 1u);
  EXPECT_EQ(drive.connects[0].localName, "N:");
  EXPECT_EQ(drive.connects[0].user, "anna");
  EXPECT_EQ(drive.connects[0].password, "geheim");
  EXPECT_EQ(waitCursors, 5);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].kind, MessageKind::Error);
  EXPECT_EQ(messages[0].text, "Netzwerklaufwerk kann nicht verbunden werden!");
  EXPECT_EQ(session->NetworkDialog().Passwort->text(), "geheim");
}

TEST_F(NetworkDialogTest, OkConnectsAsTypedClosingCorrectsAndTheEndStoresAndRemoves) {
  Start();
  session->Show();
  Open([](Tnetzwerklaufwerksform& d) {
    // The dialog says where the letter appears, as it is typed.
    const QString typed = d.Buchstabe->text();
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", "/run/user/4711");
    d.Buchstabe->setText("q:");
    EXPECT_EQ(d.Ort->text(), "Das Laufwerk erscheint als: /run/user/4711/zwilling/Q");
    qputenv("XDG_RUNTIME_DIR", runtime.toUtf8());
    d.Buchstabe->setText(typed);
    d.Benutzername->setText("FIRMA\\anna");
    d.Passwort->setText("geheim");
    d.Netzwerklaufwerk->setText("\\\\nas\\daten\\");
    QTest::mouseClick(d.Okbut, Qt::LeftButton);
  });
  ASSERT_EQ(drive.connects.size(), 1u);
  EXPECT_EQ(drive.connects[0].localName, "Z");
  EXPECT_EQ(drive.connects[0].remote, "\\\\nas\\daten\\");
  EXPECT_EQ(drive.connects[0].user, "FIRMA\\anna");
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(session->NetworkDialog().Buchstabe->text(), "Z:");
  EXPECT_EQ(session->NetworkDialog().Netzwerklaufwerk->text(), "\\\\nas\\daten");

  // A failing OK: the message, naming what the system lacks, and the dialog closes
  // all the same.
  drive.failure = NetworkFailure::NoLocalPath;
  drive.missing = "gvfs-fuse";
  Open([](Tnetzwerklaufwerksform& d) {
    d.Buchstabe->setText("y:");
    QTest::mouseClick(d.Okbut, Qt::LeftButton);
  });
  EXPECT_EQ(drive.connects.back().localName, "Y:");
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].text, "Netzwerklaufwerk kann nicht verbunden werden! Es fehlt: gvfs-fuse");
  EXPECT_EQ(session->NetworkDialog().Buchstabe->text(), "y:");
  EXPECT_EQ(drive.mapped.count("Z"), 1u);  // the earlier letter stays mapped

  drive.failure = NetworkFailure::None;
  Stop();  // program end
  EXPECT_EQ(drive.disconnects.back(), "y:");
  EXPECT_EQ(keyring.entries["FIRMA\\anna@\\\\nas\\daten"], "geheim");
  EXPECT_EQ(SettingsFileText().find("geheim"), std::string::npos);
  EXPECT_NE(SettingsFileText().find("benutzername=FIRMA\\anna"), std::string::npos);

  // The next start connects with the stored fields and the keyring's password.
  drive.connects.clear();
  Start();
  session->Show();
  ASSERT_EQ(drive.connects.size(), 1u);
  EXPECT_EQ(drive.connects[0].localName, "Y:");
  EXPECT_EQ(drive.connects[0].password, "geheim");
  EXPECT_EQ(session->NetworkDialog().Passwort->text(), "geheim");
}

TEST_F(NetworkDialogTest, CommandLineModeConnectsFirstAndCountsAFailure) {
  StoreUser("anna");
  drive.failure = NetworkFailure::LoginRefused;
  const std::string script =
      work.Write("leer.zwjob", "[Check]\r\nWroteSuccesful=1\r\n\r\n[Allgemein]\r\nAnzahl=0\r\n");
  Start({script});
  EXPECT_EQ(session->RunCommandLine(), 1);
  ASSERT_EQ(drive.connects.size(), 1u);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].text, "Netzwerklaufwerk kann nicht verbunden werden!");

  drive.failure = NetworkFailure::None;
  Restart();
  app->arguments = {script};
  EXPECT_EQ(session->RunCommandLine(), 0);
  Stop();
  EXPECT_EQ(drive.disconnects.back(), "N:");  // the end removes the mapping
}

}  // namespace
}  // namespace zw::ui::test
