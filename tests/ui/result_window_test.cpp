#include "ui/result_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QImage>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

#include "common/date_time.h"
#include "ui/result_model.h"
#include "ui/window_placement.h"

namespace zw::ui {
namespace {

ResultRow Row(const std::string& source, const std::string& dest, RowColor color) {
  ResultRow row;
  row.sourceName = source;
  row.destName = dest;
  row.sourceSize = 1024;
  row.sourceDate = EncodeDateTime(2024, 3, 1, 12, 0, 0);
  row.color = color;
  return row;
}

// The texts of column, top to bottom, without the empty last row.
QStringList Column(const QAbstractItemModel& model, int column) {
  QStringList texts;
  for (int r = 0; r + 1 < model.rowCount(); ++r) texts << model.index(r, column).data().toString();
  return texts;
}

TEST(ResultModel, EndsWithOneEmptyRowAndColoursEveryCellOfARow) {
  ResultModel model;
  EXPECT_EQ(model.rowCount(), 1);
  const RowColor colors[] = {RowColor::RowUntouched,   RowColor::RowWouldCopy,
                             RowColor::RowCopied,      RowColor::RowFailed,
                             RowColor::RowWouldDelete, RowColor::RowDeleted};
  for (RowColor c : colors) model.Add(Row("a/b.txt", "<nicht existent>", c));
  model.Flush();
  ASSERT_EQ(model.rowCount(), 7);
  EXPECT_EQ(model.columnCount(), 6);
  for (int r = 0; r < 6; ++r) {
    const Rgb rgb = RgbOf(colors[r]);
    for (int c = 0; c < 6; ++c) {
      EXPECT_EQ(model.data(model.index(r, c), Qt::BackgroundRole).value<QColor>(),
                QColor(rgb.r, rgb.g, rgb.b))
          << r << "," << c;
    }
  }
  const int last = 6;
  for (int c = 0; c < 6; ++c) {
    EXPECT_FALSE(model.data(model.index(last, c), Qt::BackgroundRole).isValid());
    EXPECT_FALSE(model.data(model.index(last, c), Qt::DisplayRole).isValid());
  }
  EXPECT_EQ(model.data(model.index(0, 0)).toString(), "a/b.txt");
  EXPECT_EQ(model.data(model.index(0, 2)).toString(), "1024");
  EXPECT_EQ(model.data(model.index(0, 3)).toString(), "<nicht existent>");
  EXPECT_EQ(model.data(model.index(0, 5)).toString(), "-");

  const QString headers[] = {"Quelldatei", "Datum", "Größe", "Zieldatei", "Datum", "Größe"};
  for (int c = 0; c < 6; ++c) {
    EXPECT_EQ(model.headerData(c, Qt::Horizontal).toString(), headers[c]);
    const auto align = model.data(model.index(0, c), Qt::TextAlignmentRole).value<Qt::Alignment>();
    EXPECT_EQ(bool(align & Qt::AlignRight), c == 2 || c == 5) << c;
  }

  model.Clear();
  EXPECT_EQ(model.rowCount(), 1);
}

TEST(ResultModel, HandsQueuedRowsToTheViewsInOneInsertion) {
  ResultModel model;
  QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
  for (int i = 0; i < 500; ++i) model.Add(Row("f" + std::to_string(i), "", RowColor::RowCopied));
  EXPECT_EQ(model.rowCount(), 1) << "queued rows are not visible yet";
  model.Flush();
  model.Flush();  // nothing queued: no signal
  ASSERT_EQ(inserted.count(), 1);
  EXPECT_EQ(inserted.at(0).at(1).toInt(), 0);
  EXPECT_EQ(inserted.at(0).at(2).toInt(), 499);
  model.Add(Row("g", "", RowColor::RowCopied));
  model.Flush();
  EXPECT_EQ(model.rowCount(), 502);
  EXPECT_EQ(model.data(model.index(500, 0)).toString(), "g");
}

TEST(ResultModel, TakesBatchesBehindSingleRowsInTheirOrder) {
  ResultModel model;
  const auto batch = [](std::initializer_list<const char*> names) {
    std::vector<ResultRow> rows;
    for (const char* name : names) rows.push_back(Row(name, "", RowColor::RowCopied));
    return rows;
  };
  model.Add(batch({"a", "b"}));  // into an empty queue
  model.Add(Row("c", "", RowColor::RowCopied));
  model.Add(batch({"d", "e"}));  // behind a queued row
  model.Flush();
  model.Add(batch({"f"}));  // behind shown rows
  model.Flush();
  QStringList shown;
  for (int r = 0; r + 1 < model.rowCount(); ++r) shown << model.data(model.index(r, 0)).toString();
  EXPECT_EQ(shown, QStringList({"a", "b", "c", "d", "e", "f"}));
}

// Exposes the text the delegate paints.
class PaintedText : public ResultDelegate {
 public:
  using ResultDelegate::ResultDelegate;
  QString For(const QTableView& view, const QModelIndex& index) const {
    QStyleOptionViewItem option;
    option.initFrom(view.viewport());
    option.widget = &view;
    option.rect = view.visualRect(index);
    initStyleOption(&option, index);
    return option.text;
  }
};

TEST(ResultWindow, ShortensNamesToTheColumnWidthAtDisplayTime) {
  Tergebnisform2 window;
  window.Eintrag(
      Row("Projekte/Zwilling/Quellen/Oberflaeche/hauptfenster.cpp", "", RowColor::RowCopied));
  window.Present();
  QTableView& view = *window.Liste();
  PaintedText painted;
  const QModelIndex cell = view.model()->index(0, 0);

  view.setColumnWidth(0, 150);
  const QString narrow = painted.For(view, cell);
  EXPECT_TRUE(narrow.startsWith("...")) << narrow.toStdString();
  EXPECT_TRUE(narrow.endsWith("/hauptfenster.cpp")) << narrow.toStdString();

  view.setColumnWidth(0, 700);
  EXPECT_EQ(painted.For(view, cell), "Projekte/Zwilling/Quellen/Oberflaeche/hauptfenster.cpp");
  EXPECT_EQ(view.model()->index(0, 1).data().toString(), "01.03.2024 12:00:00")
      << "other columns as they are";
}

TEST(ResultWindow, HeaderClicksSortReverseAndBringBackTheRunsOrder) {
  Tergebnisform2 window;
  struct Entry {
    const char* name;
    std::int64_t size;  // kNoEntry: "-"
    int day;
  } const entries[] = {{"b.txt", 300, 3},
                       {"a.txt", 20, 1},
                       {"d.txt", ResultRow::kNoEntry, 0},
                       {"C.txt", 1000, 2},
                       {"e.txt", 20, 5}};
  for (const Entry& e : entries) {
    ResultRow row = Row(e.name, "", RowColor::RowCopied);
    row.sourceSize = e.size;
    row.sourceDate = EncodeDateTime(2024, 3, e.day > 0 ? e.day : 1, 8, 0, 0);
    window.Eintrag(row);
  }
  window.Present();
  const QAbstractItemModel& model = *window.Liste()->model();
  const QStringList runOrder = {"b.txt", "a.txt", "d.txt", "C.txt", "e.txt"};
  ASSERT_EQ(Column(model, 0), runOrder);
  const QHeaderView* header = window.Liste()->horizontalHeader();
  const auto click = [&](int column) {
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(header->sectionViewportPosition(column) + 5, header->height() / 2));
  };
  const struct {
    int column;
    QStringList names;  // column 0 after the click
  } steps[] = {
      {2,
       {"d.txt", "a.txt", "e.txt", "b.txt",
        "C.txt"}},  // sizes as numbers, "-" first, ties in run order
      {2, {"C.txt", "b.txt", "a.txt", "e.txt", "d.txt"}},  // reversed; ties still in run order
      {2, runOrder},                                       // the third click: the run's order
      {0, {"a.txt", "b.txt", "C.txt", "d.txt", "e.txt"}},
      {1, {"d.txt", "a.txt", "C.txt", "b.txt", "e.txt"}},  // another column starts ascending
  };
  for (const auto& step : steps) {
    click(step.column);
    EXPECT_EQ(Column(model, 0), step.names) << step.column;
  }
  EXPECT_EQ(Column(model, 2), (QStringList{"-", "20", "1000", "300", "20"}))
      << "cells move with their rows";
  EXPECT_EQ(model.rowCount(), 6) << "the empty row stays last";
  EXPECT_FALSE(model.index(5, 0).data().isValid());
  // A new run starts in the run's order.
  window.Resetform();
  window.Eintrag(Row("z.txt", "", RowColor::RowCopied));
  window.Eintrag(Row("y.txt", "", RowColor::RowCopied));
  window.Present();
  EXPECT_EQ(Column(model, 0), (QStringList{"z.txt", "y.txt"}));
}

TEST(ResultWindow, NoCellLooksSelectedUntilTheUserClicks) {
  Tergebnisform2 window;
  for (int i = 0; i < 5; ++i) window.Eintrag(Row("f" + std::to_string(i), "", RowColor::RowCopied));
  window.Present();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  window.activateWindow();
  window.Liste()->setFocus();
  QApplication::processEvents();
  QItemSelectionModel* selection = window.Liste()->selectionModel();
  EXPECT_TRUE(selection->selectedIndexes().isEmpty());
  // Every cell in its row's colour, the first one too (no current-cell tint).
  const QImage picture = window.Liste()->viewport()->grab().toImage();
  for (int column : {0, 3}) {
    const QRect rect = window.Liste()->visualRect(window.Liste()->model()->index(0, column));
    const Rgb rgb = RgbOf(RowColor::RowCopied);
    EXPECT_EQ(picture.pixelColor(QPoint(rect.right() - 4, rect.center().y())),
              QColor(rgb.r, rgb.g, rgb.b))
        << column;
  }
  // Shown again after the next run: still nothing.
  const QModelIndex cell = window.Liste()->model()->index(2, 0);
  QTest::mouseClick(window.Liste()->viewport(), Qt::LeftButton, Qt::NoModifier,
                    window.Liste()->visualRect(cell).center());
  EXPECT_EQ(selection->selectedIndexes(), QModelIndexList{cell});
  window.Resetform();
  window.Eintrag(Row("g", "", RowColor::RowCopied));
  window.Present();
  QApplication::processEvents();
  EXPECT_TRUE(selection->selectedIndexes().isEmpty());
}

TEST(ResultWindow, StaysResponsiveWithAMillionRows) {
  Tergebnisform2 window;
  constexpr int kRows = 1'000'000;
  QElapsedTimer timer;
  timer.start();
  for (int i = 0; i < kRows; ++i) {
    window.Eintrag(Row("Ordner/Unterordner/datei" + std::to_string(i) + ".dat", "<nicht existent>",
                       RowColor::RowWouldCopy));
  }
  const qint64 addMs = timer.restart();
  window.Present();
  QApplication::processEvents();
  const qint64 showMs = timer.restart();
  QTableView& view = *window.Liste();
  view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
  (void)window.grab();  // paints the last page
  view.scrollToTop();
  (void)window.grab();
  const qint64 scrollMs = timer.restart();
  // Sorting by name, then by size, each followed by a paint of the first page.
  window.HeaderClicked(0);
  (void)window.grab();
  const qint64 sortNameMs = timer.restart();
  window.HeaderClicked(2);
  (void)window.grab();
  const qint64 sortSizeMs = timer.elapsed();
  ASSERT_EQ(view.model()->rowCount(), kRows + 1);
  std::printf(
      "1,000,000 rows: add %lld ms, show %lld ms, scroll and paint %lld ms, "
      "sort by name %lld ms, by size %lld ms\n",
      static_cast<long long>(addMs), static_cast<long long>(showMs),
      static_cast<long long>(scrollMs), static_cast<long long>(sortNameMs),
      static_cast<long long>(sortSizeMs));
  // Generous bounds (sanitizer builds are several times slower); what they catch is
  // per-row layout work, which costs minutes at this size.
  EXPECT_LT(showMs, 15000);
  EXPECT_LT(scrollMs, 5000);
}

TEST(ResultWindow, GoesBesideTheMainWindowWhereTheScreenHasRoom) {
  const QRect screen(0, 0, 1920, 1080);
  const QSize size(800, 400);
  struct Case {
    const char* what;
    QRect main;
    QPoint expected;
  } const cases[] = {
      {"right", QRect(150, 131, 825, 480), QPoint(975, 131)},
      {"below, no room right", QRect(1000, 100, 825, 480), QPoint(1000, 580)},
      {"left, no room right or below", QRect(1000, 500, 825, 560), QPoint(200, 500)},
      {"above", QRect(500, 560, 1000, 500), QPoint(500, 160)},
      {"aligned but kept on the screen", QRect(1200, 900, 600, 150), QPoint(400, 680)},
      {"no room anywhere: the screen's corner", QRect(0, 0, 1920, 1080), QPoint(1120, 680)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QRect placed = PlaceBeside(c.main, size, screen);
    EXPECT_EQ(placed.topLeft(), c.expected);
    EXPECT_EQ(placed.size(), size);
    EXPECT_TRUE(screen.contains(placed));
    if (c.main != screen) {
      EXPECT_FALSE(placed.intersects(c.main));
    }
  }
}

}  // namespace
}  // namespace zw::ui
