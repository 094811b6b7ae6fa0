// The printer window: the line count, scrolling to the newest lines, Turbo and the timer.
#include "unitrecord/IBM1403.h"

#include "Fixture.h"
#include "unitrecord/URecDisp.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QScrollBar>
#include <QTimer>

namespace {
class PrinterFormTest : public WindowTest {
protected:
  void SetUp() override {
    WindowTest::SetUp();
    Form = std::make_unique<TPrinterForm>(Machine->Printer());
    Put(201, "ABCDE");
  }
  void TearDown() override {
    Form.reset();
    WindowTest::TearDown();
  }

  void Print(int lines) {
    for (int i = 0; i < lines; ++i)
      SendDeviceRequest(PrinterDevice.load(), PrinterPrint);
  }
  std::string Count() const { return Form->LALineCount->text().toStdString(); }

  std::unique_ptr<TPrinterForm> Form;
};

const std::string Line = "ABCDE" + std::string(127, ' ');

TEST_F(PrinterFormTest, ControlsAsTheOperatorFindsThem) {
  EXPECT_EQ(Form->windowTitle(), "IBM Emulation - 1403 Printer");
  EXPECT_EQ(FindWindow(TWindowId::Printer), Form.get());
  EXPECT_EQ(Form->Label1->text(), "Lines:");
  EXPECT_EQ(Count(), "0");
  EXPECT_EQ(Form->LALineCount->toolTip(), "Number of lines printed");
  EXPECT_TRUE(Form->LALineCount->font().bold());
  EXPECT_EQ(Form->CBSize->text(), "Large");
  EXPECT_EQ(Form->CBSize->toolTip(), "Set display font size");
  EXPECT_EQ(Form->Printer->URMode(), URMPRN);
  EXPECT_EQ(Form->Printer->Records(), nullptr);
  ASSERT_NE(Form->Printer->RecordSource(), nullptr) << "the print is read in place";
  EXPECT_EQ(Form->Timer1->interval(), 250);
  EXPECT_TRUE(Form->Timer1->isActive());
  EXPECT_TRUE(QFontInfo(Form->Printer->font()).fixedPitch());
}

TEST_F(PrinterFormTest, PrintingCountsAndKeepsTheNewestLinesInView) {
  Print(3);
  EXPECT_TRUE(WaitFor([&] { return Count() == "3"; }));
  EXPECT_EQ(Form->Device().PrintList(), TRecordList(3, Line));
  EXPECT_EQ(Form->Printer->Layout().TopRecord(), 1) << "three lines fit";

  const int visible = Form->Printer->VisibleLines();
  ASSERT_GT(visible, 3);
  Print(100);
  EXPECT_TRUE(WaitFor([&] { return Count() == "103"; }));
  EXPECT_EQ(Form->Printer->Layout().TopRecord(), 103 - visible);

  SendDeviceRequest(PrinterDevice.load(), PrinterClear);
  EXPECT_TRUE(WaitFor([&] { return Count() == "0"; }));
  EXPECT_EQ(Form->Printer->Layout().TopRecord(), 1);
}

TEST_F(PrinterFormTest, TurboLeavesTheRefreshToTheTimer) {
  Turbo = true;
  Print(50);
  EXPECT_EQ(Form->Device().LineCount(), 50u);
  WaitFor([] { return false; }, std::chrono::milliseconds(50));
  EXPECT_EQ(Count(), "0");
  EXPECT_EQ(Form->Printer->Layout().TopRecord(), 1) << "no scrolling either";
  Form->Timer1Timer();
  EXPECT_EQ(Count(), "50");
  EXPECT_EQ(Form->Printer->ScrollBar()->maximum(), 50);
}

TEST_F(PrinterFormTest, WindowFollowsTheDisplayWidth) {
  ASSERT_TRUE(WaitFor([&] { return Form->width() == Form->Printer->width(); }));
  const int small = Form->width();
  Form->CBSize->click();
  EXPECT_EQ(Form->Printer->font().pointSize(), 8);
  ASSERT_TRUE(WaitFor([&] { return Form->width() == Form->Printer->width(); }));
  EXPECT_GT(Form->width(), small);
}

} // namespace

// The window holds only the newest lines; older ones are read back from the print file, so the
// operator can still scroll to any of them.
TEST_F(PrinterFormTest, LinesOlderThanThoseHeldAreReadBack) {
  Turbo = true;
  Put(201, "FIRST");
  Print(1);
  Put(201, "ABCDE");
  const int lines = static_cast<int>(TPrintSpoolShape().TailLines) + 100;
  Print(lines);
  Form->Timer1Timer();
  EXPECT_EQ(Count(), std::to_string(lines + 1));
  const TRecordSource& source = *Form->Printer->RecordSource();
  std::lock_guard guard(Form->Device().Lock());
  EXPECT_EQ(source.Count(), static_cast<size_t>(lines) + 1);
  EXPECT_EQ(source.Record(0), "FIRST" + std::string(127, ' '));
  EXPECT_EQ(source.Record(1), Line);
  EXPECT_EQ(source.Record(static_cast<size_t>(lines)), Line);
  EXPECT_GT(Form->Device().Print().LinesReadBack(), 0u);
}
