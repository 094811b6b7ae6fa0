// The unit record display: what a paint draws where, scrolling, the width and its notice.
#include "unitrecord/URecDisp.h"

#include "gui/Messages.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QScrollBar>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
using TLines = std::vector<TURView::TLine>;

struct TDrawCase {
  const char* Name;
  TURMode Mode;
  size_t Count;
  long Record; // scrolled to
  TLines Lines;
  int Position;
};
void PrintTo(const TDrawCase& c, std::ostream* os) {
  *os << c.Name;
}

// Characters 10 pixels wide ("WM" 20), lines 10 high, an area of 100: ten lines fit.
TURView MeasuredView(TURMode mode) {
  TURView view;
  view.SetMode(mode);
  view.Measure(20, 10, 100);
  return view;
}

class DrawCases : public ::testing::TestWithParam<TDrawCase> {};

TEST_P(DrawCases, DrawsTheLinesThatFit) {
  const TDrawCase& c = GetParam();
  TURView view = MeasuredView(c.Mode);
  EXPECT_EQ(view.ScrollTo(1, c.Record, c.Count), c.Position);
  EXPECT_EQ(view.Lines(c.Count), c.Lines);
  EXPECT_EQ(view.RecordAt(c.Position), c.Mode == URMRDR ? view.BottomRecord() : view.TopRecord());
}

INSTANTIATE_TEST_SUITE_P(
    URecDisp, DrawCases,
    ::testing::Values(
        TDrawCase{"EmptyList", URMRDR, 0, 1, {}, 1},
        TDrawCase{"ReaderBottomUp", URMRDR, 3, 1, {{1, 90}, {2, 80}, {3, 70}}, 3},
        // A line would start at y = 0: the reader leaves it blank.
        TDrawCase{"ReaderFullDeck",
                  URMRDR,
                  20,
                  1,
                  {{1, 90}, {2, 80}, {3, 70}, {4, 60}, {5, 50}, {6, 40}, {7, 30}, {8, 20}, {9, 10}},
                  20},
        TDrawCase{"ReaderScrolled",
                  URMRDR,
                  20,
                  15,
                  {{15, 90}, {16, 80}, {17, 70}, {18, 60}, {19, 50}, {20, 40}},
                  6},
        // Top-down the line at the bottom edge is drawn too (and clipped).
        TDrawCase{"PrintTopDown",
                  URMPRN,
                  30,
                  1,
                  {{1, 0},
                   {2, 10},
                   {3, 20},
                   {4, 30},
                   {5, 40},
                   {6, 50},
                   {7, 60},
                   {8, 70},
                   {9, 80},
                   {10, 90},
                   {11, 100}},
                  1},
        TDrawCase{"ScrollBeyondTheEnd", URMPUN, 200, 500, {{200, 0}}, 200},
        TDrawCase{"ScrollBeforeTheStart", URMPRN, 2, -3, {{1, 0}, {2, 10}}, 1}),
    [](const auto& c) { return std::string(c.param.Name); });

TEST(URecView, WidthFollowsFontAndColumns) {
  TURView view;
  view.SetMode(URMPRN);
  view.Measure(13, 11, 95); // an odd "WM" width: half of it, rounded down
  EXPECT_EQ(view.CharWidth(), 6);
  EXPECT_EQ(view.BitmapWidth(), 6 * 132 + 2);
  EXPECT_EQ(view.Width(), 6 * 132 + 2 + 18);
  EXPECT_EQ(view.VisibleLines(), 8);
  EXPECT_EQ(view.ScrollMaximum(), 8);
  // The drawn line of 132 characters of advance 6.5 decides, not 132 rounded-down widths.
  view.Measure(13, 11, 95, 858);
  EXPECT_EQ(view.BitmapWidth(), 858 + 2);
  view.Measure(13, 11, 95);
  view.SetMode(URMPUN);
  EXPECT_EQ(view.Columns(), 80u);
}

TEST(URecView, TopDownDrawsNothingBeforeTheFirstScroll) {
  TURView view = MeasuredView(URMPRN);
  EXPECT_TRUE(view.Lines(5).empty());
}

TEST(URecView, RecordsAreCutToTheirColumns) {
  const std::string print(150, 'P');
  const std::string card = std::string(80, 'C') + std::string(20, 'X');
  EXPECT_EQ(MeasuredView(URMPRN).Text(print), std::string(132, 'P'));
  EXPECT_EQ(MeasuredView(URMRDR).Text(card), std::string(80, 'C'));
  EXPECT_EQ(MeasuredView(URMPUN).Text("ABC"), "ABC");
  EXPECT_EQ(MeasuredView(URMPRN).Text(""), "");
}

// Counts the width notices a display posts to its parent window.
class TParentWindow : public TMessageTarget {
public:
  LRESULT HandleMessage(UINT msg, WPARAM, LPARAM) override {
    if (msg == WM_DISPLAYWIDTH) ++Notices;
    return 0;
  }
  int Notices = 0;
};

class UnitRecordDisplayTest : public ::testing::Test {
protected:
  void SetUp() override {
    Display.Loaded(&Parent);
    Display.setGeometry(0, 0, 100, 200);
    Display.SetRecords(&Records);
    Display.Relayout();
  }

  // Whether any pixel of rows top..top+height-1 of the canvas is not background.
  static bool Ink(const QImage& canvas, int top, int height) {
    for (int y = std::max(0, top); y < std::min(canvas.height(), top + height); ++y)
      for (int x = 0; x < canvas.width(); ++x)
        if (canvas.pixel(x, y) != qRgb(255, 255, 255)) return true;
    return false;
  }

  TParentWindow Parent;
  TRecordList Records;
  TUnitRecordDisplay Display;
};

TEST_F(UnitRecordDisplayTest, FontChangeSetsTheWidthAndPostsOneNotice) {
  QCoreApplication::processEvents();
  Parent.Notices = 0;
  const int before = Display.width();
  QFont font = Display.font();
  font.setPointSize(14);
  Display.setFont(font);
  const TURView& view = Display.Layout();
  EXPECT_GT(Display.width(), before);
  EXPECT_EQ(Display.width(), view.BitmapWidth() + 18);
  EXPECT_EQ(view.CharWidth(), QFontMetrics(font).horizontalAdvance(QStringLiteral("WM")) / 2);
  // A font of fractional advance draws a line wider than 80 whole character widths.
  EXPECT_GE(view.BitmapWidth(),
            QFontMetricsF(font).horizontalAdvance(QString(80, QLatin1Char('W'))) + 2);
  EXPECT_EQ(Display.ScrollBar()->geometry(), QRect(Display.width() - 18, 0, 18, 200));
  EXPECT_EQ(Parent.Notices, 0) << "posted, not sent";
  QCoreApplication::processEvents();
  EXPECT_EQ(Parent.Notices, 1);
}

TEST_F(UnitRecordDisplayTest, ModeChangeEmptiesTheList) {
  Records = {"A", "B"};
  Display.SetURMode(URMPRN);
  EXPECT_TRUE(Records.empty());
  EXPECT_EQ(Display.Records(), &Records);
  EXPECT_EQ(Display.width(), Display.Layout().BitmapWidth() + 18);
  EXPECT_GE(Display.Layout().BitmapWidth(), Display.Layout().CharWidth() * 132 + 2);
}

TEST_F(UnitRecordDisplayTest, EmptyListIsBlank) {
  Display.RefreshRecords();
  EXPECT_EQ(Display.ScrollBar()->maximum(), 1);
  EXPECT_FALSE(Ink(Display.Canvas(), 0, 200));
}

TEST_F(UnitRecordDisplayTest, ReaderDeckFillsFromTheBottomLine) {
  Records = {std::string(80, 'X'), std::string(80, 'X'), std::string(80, 'X')};
  Display.RefreshRecords();
  const int h = Display.Layout().LineHeight();
  QImage canvas = Display.Canvas();
  EXPECT_EQ(canvas.size(), QSize(Display.width() - 18, 200));
  for (int line = 1; line <= 3; ++line)
    EXPECT_TRUE(Ink(canvas, 200 - line * h, h)) << line;
  EXPECT_FALSE(Ink(canvas, 0, 200 - 3 * h));
}

TEST_F(UnitRecordDisplayTest, ScrollBarScrollsTheList) {
  Display.SetURMode(URMPRN);
  for (int i = 1; i <= 200; ++i)
    Records.push_back("LINE " + std::to_string(i));
  Display.RefreshRecords();
  QScrollBar* bar = Display.ScrollBar();
  EXPECT_EQ(bar->maximum(), 200);

  Display.ScrollTo(1, 500);
  EXPECT_EQ(Display.Layout().TopRecord(), 200);
  EXPECT_EQ(bar->value(), 200);
  bar->setValue(50);
  EXPECT_EQ(Display.Layout().TopRecord(), 50);
  Display.SetScrollPosition(1000); // kept within the range
  EXPECT_EQ(Display.Layout().TopRecord(), 200);

  // The reader's bar runs upside down: its maximum shows record 1 on the bottom line.
  Display.SetURMode(URMRDR);
  Records = {"A", "B", "C", "D"};
  Display.RefreshRecords();
  Display.ScrollTo(1, 1);
  EXPECT_EQ(bar->value(), 4);
  bar->setValue(1);
  EXPECT_EQ(Display.Layout().BottomRecord(), 4);
}

TEST_F(UnitRecordDisplayTest, ShorterListPullsTheViewIn) {
  Display.SetURMode(URMPRN);
  Records = TRecordList(100, "L");
  Display.RefreshRecords();
  Display.ScrollTo(1, 90);
  Records.clear();
  Display.RefreshRecords();
  EXPECT_EQ(Display.ScrollBar()->value(), 1);
  EXPECT_EQ(Display.Layout().TopRecord(), 1);
}
} // namespace

TEST_F(UnitRecordDisplayTest, MouseWheelOverTheRecordsScrollsThem) {
  Display.SetURMode(URMPRN);
  for (int i = 1; i <= 200; ++i)
    Records.push_back("LINE " + std::to_string(i));
  Display.RefreshRecords();
  ASSERT_EQ(Display.ScrollBar()->value(), 1);
  const QPointF over(20, 20);
  QWheelEvent event(over, Display.mapToGlobal(over), QPoint(), QPoint(0, -120), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(&Display, &event);
  EXPECT_GT(Display.ScrollBar()->value(), 1);
  EXPECT_EQ(Display.Layout().TopRecord(), Display.ScrollBar()->value());
}
