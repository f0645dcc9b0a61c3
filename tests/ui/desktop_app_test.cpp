#include "ui/desktop_app.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QIcon>

namespace zw::ui {
namespace {

TEST(DesktopAppTest, TheApplicationNamesItsDesktopEntryAndCarriesItsIcon) {
  // The icon theme's where the program is installed, else the built-in renderings.
  SetApplicationIdentity();
  EXPECT_EQ(QGuiApplication::desktopFileName(), QStringLiteral("de.haselwerk.zwilling"));
  EXPECT_EQ(QApplication::applicationName(), QStringLiteral("Zwilling"));
  const QIcon icon = QApplication::windowIcon();
  ASSERT_FALSE(icon.isNull());
  EXPECT_EQ(icon.pixmap(48, 48).width(), 48);
}

}  // namespace
}  // namespace zw::ui
