// The core storage display: ruler, scroll range, repaint of changed positions, mouse readout.
#include "ConsoleFixture.h"

#include "console/CoreDisplay.h"

#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include <tuple>

namespace {
const QColor White(0xFF, 0xFF, 0xFF);
const QColor LightBlue(0x9D, 0x9D, 0xFF);
const QColor Silver(0xC0, 0xC0, 0xC0);

// The canvas's colour at a point of the window; the canvas has the screen's pixels.
QColor ColourAt(TCoreForm& core, QPoint at) {
  const QImage canvas = core.Canvas();
  return canvas.pixelColor((QPointF(at) * canvas.devicePixelRatio()).toPoint());
}

// The cell's top left pixel: the brush shows there, the character does not reach it.
QColor CellColour(TCoreForm& core, int row, int column) {
  return ColourAt(core, QPoint(40 + column * core.CharWidth(), 15 + row * core.CharHeight()));
}
} // namespace

TEST(CoreDisplay, RulerMarksEveryFifthAndTenthColumn) {
  EXPECT_EQ(CoreRuler(), "0....^...10....^...20....^...30....^...40....^...50....^...60....^...70"
                         "....^...80....^...90....^....");
}

TEST(CoreDisplay, ReadoutText) {
  EXPECT_EQ(CoreReadoutText(123, CellWM | 49), " 123=\"A\"+WM ($31) ");
  EXPECT_EQ(CoreReadoutText(7, CellChanged | CellWritten), " 7=\" \" ($00) ");
}

// The scroll bar covers the rows beyond the last screenful, and at least 5 rows.
class CoreScrollTest : public ConsoleTest {
protected:
  void ShowRows(int rows) {
    Core().resize(Core().width(), rows * Core().CharHeight() + 20);
    ASSERT_EQ(Core().VisibleRows(), rows);
  }
};

TEST_F(CoreScrollTest, RangeCases) {
  struct TCase {
    unsigned Size;
    int Rows, Maximum;
    unsigned FirstRow;
    int RowsShown;
  };
  for (TCase t : {TCase{4000, 18, 22, 2200, 18}, TCase{1400, 14, 5, 500, 9},
                  TCase{16000, 18, 142, 14200, 18}}) {
    SCOPED_TRACE(t.Size);
    ShowRows(t.Rows);
    Core().SetCoreSize(t.Size);
    EXPECT_EQ(Core().SBBase->maximum(), t.Maximum);
    Core().SBBase->setValue(t.Maximum);
    EXPECT_EQ(Core().BaseAddress(), t.FirstRow);
    (void)Core().Canvas(); // a full repaint
    EXPECT_EQ(Core().LastPainted(), t.RowsShown * 100);
    // Rows past the end of storage stay empty.
    if (t.RowsShown < t.Rows) {
      EXPECT_EQ(CellColour(Core(), t.RowsShown, 0), White);
    }
    Core().SetCoreSize(8000);
  }
  EXPECT_EQ(CoreScrollMaximum(8000, 100), 5);
}

TEST_F(ConsoleTest, CoreSizeChangeClearsStorageAndTheSameSizeDoesNot) {
  Put(150, "^A");
  Core().SetCoreSize(8000);
  EXPECT_EQ(::Core[150].load() & (CellWM | CellCode), CellWM | 49);
  Core().SetCoreSize(2000);
  EXPECT_EQ(CoreSize, 2000);
  EXPECT_EQ(::Core[150].load() & (CellWM | CellCode), 0);
  EXPECT_EQ(CellColour(Core(), 1, 50), White);
}

TEST_F(ConsoleTest, TimerPaintsOnlyChangedPositions) {
  TCoreForm& core = Core();
  core.TIRefresh->stop();
  (void)core.Canvas();
  core.TIRefreshTimer();
  EXPECT_EQ(core.LastPainted(), 0);

  Put(205, "^A");
  Put(310, "B");
  core.TIRefreshTimer();
  EXPECT_EQ(core.LastPainted(), 2);
  EXPECT_EQ(CellColour(core, 2, 5), LightBlue);
  EXPECT_EQ(CellColour(core, 3, 10), White);
  core.TIRefreshTimer();
  EXPECT_EQ(core.LastPainted(), 0);

  // Hidden, the display paints nothing; the flags wait for the next full repaint.
  core.hide();
  Put(205, "C"); // the word mark goes
  core.TIRefreshTimer();
  EXPECT_NE(::Core[205].load() & CellChanged, 0);
  core.show();
  (void)core.Canvas();
  EXPECT_EQ(::Core[205].load() & CellChanged, 0);
  EXPECT_EQ(CellColour(core, 2, 5), White);
}

// At a scale factor of 2 (the "Scaled." run of these tests) the canvas has twice the window's
// pixels each way, and a paint shows every part of it in its place.
class CoreCanvasTest : public ConsoleTest {};

TEST_F(CoreCanvasTest, HasTheScreensPixels) {
  TCoreForm& core = Core();
  core.show();
  Put(205, "^A");
  Put(390, "^B");
  const QImage canvas = core.Canvas();
  const qreal ratio = core.devicePixelRatio();
  EXPECT_EQ(canvas.devicePixelRatio(), ratio);
  EXPECT_EQ(canvas.size(), core.size() * ratio);

  const QImage shown = core.grab().toImage();
  ASSERT_EQ(shown.size(), canvas.size());
  for (const auto& [row, column, colour] :
       {std::tuple(2, 5, LightBlue), std::tuple(3, 90, LightBlue), std::tuple(3, 89, White),
        std::tuple(1, 99, White)}) {
    const QPoint cell(40 + column * core.CharWidth(), 15 + row * core.CharHeight());
    EXPECT_EQ(CellColour(core, row, column), colour) << row << "," << column;
    EXPECT_EQ(shown.pixelColor((QPointF(cell) * ratio).toPoint()), colour)
        << "shown at " << row << "," << column;
  }
}

TEST_F(ConsoleTest, TimerRepaintsAStoreByItself) {
  (void)Core().Canvas();
  Put(420, "^Z");
  ASSERT_TRUE(WaitFor([] { return (::Core[420].load() & CellChanged) == 0; }));
  EXPECT_EQ(CellColour(Core(), 4, 20), LightBlue);
}

TEST_F(ConsoleTest, MousePressShowsThePositionAboveThePointer) {
  TCoreForm& core = Core();
  Put(123, "^A");
  int w = core.CharWidth(), h = core.CharHeight();
  QPoint at(40 + 23 * w + 1, 15 + 1 * h + 1);
  QTest::mousePress(&core, Qt::LeftButton, {}, at);
  EXPECT_EQ(core.Readout(), " 123=\"A\"+WM ($31) ");
  // Drawn one row up, from the pointer to the right, on silver.
  EXPECT_EQ(ColourAt(core, QPoint(at.x() + 2, 15)), Silver);
  EXPECT_NE(ColourAt(core, QPoint(at.x() - 2, 15)), Silver);
  QTest::mouseRelease(&core, Qt::LeftButton, {}, at);
  EXPECT_NE(ColourAt(core, QPoint(at.x() + 2, 15)), Silver);

  // Near the right edge the text goes left of the pointer.
  QPoint right(40 + 99 * w + 1, 15 + 1 * h + 1);
  QTest::mousePress(&core, Qt::LeftButton, {}, right);
  EXPECT_EQ(core.Readout(), " 199=\" \" ($00) ");
  EXPECT_EQ(ColourAt(core, QPoint(right.x() - 4, 15)), Silver);
  EXPECT_NE(ColourAt(core, QPoint(right.x() + 2, 15)), Silver);
  QTest::mouseRelease(&core, Qt::LeftButton, {}, right);

  // Left of the cells, above them, or past the hundredth column: nothing.
  for (QPoint none : {QPoint(39, 40), QPoint(100, 14), QPoint(40 + 100 * w + 1, 40)}) {
    QTest::mousePress(&core, Qt::LeftButton, {}, none);
    EXPECT_EQ(core.Readout(), "") << none.x() << "," << none.y();
    QTest::mouseRelease(&core, Qt::LeftButton, {}, none);
  }
}

TEST_F(ConsoleTest, MouseWheelOverTheStorageRowsScrollsThem) {
  TCoreForm& core = Core();
  ASSERT_EQ(core.SBBase->value(), 0);
  const QPointF over(100, 40);
  auto wheel = [&](int angle) {
    QWheelEvent event(over, core.mapToGlobal(over), QPoint(), QPoint(0, angle), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&core, &event);
  };
  wheel(-120); // one notch towards the user: down the storage
  const int down = core.SBBase->value();
  EXPECT_GT(down, 0);
  wheel(120);
  EXPECT_EQ(core.SBBase->value(), 0);
}
