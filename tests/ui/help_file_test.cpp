#include "ui/help_file.h"

#include <gtest/gtest.h>

#include <QString>

#include "support/temp_tree.h"

namespace zw::ui {
namespace {

TEST(HelpFileTest, FoundBesideTheProgramAndInTheInstalledPlace) {
  zw::test::TempTree tree;
  tree.MakeFolder("usr/bin");
  const std::string installed =
      tree.Write("usr/share/zwilling/zwilling-hilfe.html", "<html></html>");
  EXPECT_EQ(HelpFilePath(QString::fromStdString(tree.Path("usr/bin"))).toStdString(), installed);
  const std::string beside = tree.Write("usr/bin/zwilling-hilfe.html", "<html></html>");
  EXPECT_EQ(HelpFilePath(QString::fromStdString(tree.Path("usr/bin"))).toStdString(), beside);
  // The build folder holds a copy beside the program.
  const QString build = QString::fromUtf8(std::getenv("ZW_BINARY")).section(u'/', 0, -2);
  EXPECT_EQ(HelpFilePath(build), build + QStringLiteral("/zwilling-hilfe.html"));
}

}  // namespace
}  // namespace zw::ui
