// Every column of a card (80) and of a print line (132) is in view at both font sizes, and the
// operator may widen or narrow the card read-punch and printer windows. Run again at a scale
// factor of 2 (ctest's "Scaled." tests).
#include "Fixture.h"

#include "unitrecord/IBM1402.h"
#include "unitrecord/IBM1403.h"
#include "unitrecord/URecDisp.h"

#include <QCheckBox>
#include <QFontMetricsF>
#include <QScrollBar>

#include <memory>
#include <string>

namespace {
struct TColumnsCase {
  const char* Name;
  bool Printer;
  bool Large;
};

class ColumnsTest : public WindowTest, public ::testing::WithParamInterface<TColumnsCase> {
protected:
  void SetUp() override {
    WindowTest::SetUp();
    if (GetParam().Printer) {
      auto printer = std::make_unique<TPrinterForm>(Machine->Printer());
      Display = printer->Printer;
      Large = printer->CBSize;
      Form = std::move(printer);
    } else {
      auto reader = std::make_unique<TReaderForm>(*Machine);
      Display = reader->Hopper;
      Large = reader->CBSize;
      Form = std::move(reader);
    }
    Form->show();
    if (GetParam().Large) Large->click();
    ASSERT_TRUE(WaitFor([&] { return Form->width() == Display->width(); }));
  }
  void TearDown() override {
    Form.reset();
    WindowTest::TearDown();
  }

  int Columns() const { return GetParam().Printer ? 132 : 80; }

  // The rightmost column of the display's canvas with ink in it, -1 for none, in the window's
  // measure: the canvas has the screen's pixels, twice as many each way at a scale of 2.
  qreal RightmostInk() {
    const QImage canvas = Display->Canvas();
    EXPECT_EQ(canvas.devicePixelRatio(), Display->devicePixelRatio()) << "drawn at another scale";
    int right = -1;
    for (int y = 0; y < canvas.height(); ++y)
      for (int x = canvas.width() - 1; x > right; --x)
        if (canvas.pixel(x, y) != qRgb(255, 255, 255)) right = x;
    return right < 0 ? -1 : right / canvas.devicePixelRatio();
  }

  std::unique_ptr<QWidget> Form;
  TUnitRecordDisplay* Display = nullptr;
  QCheckBox* Large = nullptr;
};

TEST_P(ColumnsTest, EveryColumnIsDrawnBesideTheScrollBar) {
  if (GetParam().Large) {
    EXPECT_EQ(Display->font().pointSize(), 8);
  }
  const std::string line(static_cast<size_t>(Columns()), 'W');
  if (GetParam().Printer) {
    Put(201, line);
    SendDeviceRequest(PrinterDevice.load(), PrinterPrint);
  } else {
    // No processor runs here to share the list.
    Display->Records()->push_back(line);
  }
  Display->RefreshRecords();
  const QFontMetricsF metrics(Display->font());
  const qreal lastColumn = metrics.horizontalAdvance(QString(Columns() - 1, QLatin1Char('W')));
  const qreal ink = RightmostInk();
  EXPECT_GT(ink, lastColumn) << "the last column is not drawn";
  EXPECT_LT(ink, Display->ScrollBar()->geometry().left()) << "under the scroll bar";
  EXPECT_LE(metrics.horizontalAdvance(QString(Columns(), QLatin1Char('W'))),
            Display->ScrollBar()->geometry().left());
  EXPECT_TRUE(QRect(QPoint(0, 0), Form->size()).contains(Display->geometry()));
}

TEST_P(ColumnsTest, TheWindowMayBeWidenedOrNarrowed) {
  const int natural = Form->width();
  for (int width : {natural + 120, natural - 100}) {
    Form->resize(width, Form->height());
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(Form->width(), width) << "snapped back";
    EXPECT_EQ(Display->width(), width);
    EXPECT_EQ(Display->ScrollBar()->geometry().right(), width - 1);
  }
}

INSTANTIATE_TEST_SUITE_P(Windows, ColumnsTest,
                         ::testing::Values(TColumnsCase{"Reader", false, false},
                                           TColumnsCase{"ReaderLarge", false, true},
                                           TColumnsCase{"Printer", true, false},
                                           TColumnsCase{"PrinterLarge", true, true}),
                         [](const auto& c) { return std::string(c.param.Name); });
} // namespace
