// The trace display: line kinds and colours, the list limit, the log file, the options.
#include "ConsoleFixture.h"

#include <QCheckBox>
#include <QImage>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTest>

#include <thread>

TEST(TraceKind, ColoursByFirstCharacter) {
  const std::pair<char, QColor> cases[] = {
      {'I', QColor(0x00, 0x00, 0x00)}, {'D', QColor(0x80, 0x80, 0x80)},
      {'R', QColor(0x00, 0x00, 0xFF)}, {'S', QColor(0x65, 0xCA, 0x00)},
      {'T', QColor(0x00, 0x80, 0x00)}, {'E', QColor(0xFF, 0x00, 0x00)},
      {'Q', QColor(0xFF, 0x80, 0x40)}, {'i', QColor(0xFF, 0x80, 0x40)}};
  TTraceLog log;
  TTraceModel model(log);
  for (const auto& [kind, colour] : cases) {
    model.AddLine(std::string(1, kind) + "00001");
    model.Flush();
    QModelIndex last = model.index(static_cast<int>(model.Count()) - 1);
    EXPECT_EQ(model.data(last, Qt::ForegroundRole).value<QColor>(), colour) << kind;
    EXPECT_EQ(model.data(last, Qt::DisplayRole).toString(), "00001") << kind;
  }
}

TEST(TraceList, EmptyLineAddsNothingAndTheLimitEmptiesTheList) {
  TTraceLog log;
  TTraceModel model(log);
  model.AddLine("");
  EXPECT_EQ(model.Count(), 0u);
  for (size_t i = 0; i < TraceLimit; ++i)
    model.AddLine("I" + std::to_string(i));
  EXPECT_EQ(model.Count(), TraceLimit);
  EXPECT_EQ(model.Line(TraceLimit - 1), "I" + std::to_string(TraceLimit - 1));
  model.AddLine("Inew");
  EXPECT_EQ(model.Count(), 0u);
  EXPECT_EQ(model.rowCount(), 0);
  model.AddLine("Iafter");
  EXPECT_EQ(model.Count(), 1u);
}

TEST_F(ConsoleTest, TraceSavesEveryLineWithItsKindAndCrLf) {
  TTraceForm& trace = Trace();
  {
    std::ofstream old(TraceLogFileName);
    old << "an older, longer log that must go entirely\n";
  }
  SendTraceLine("I00001 N 1 ");
  SendTraceLine("Tscript");
  SendTraceLine("");
  QTest::mouseClick(trace.PBSave, Qt::LeftButton);
  EXPECT_EQ(ReadFile(TraceLogFileName), "I00001 N 1 \r\nTscript\r\n");
  EXPECT_EQ(trace.Lines().Count(), 2u);
  // The hint names the file written, whatever the program's own name.
  const QString hint = trace.PBSave->toolTip();
  const QString lead = QStringLiteral("Save list to ");
  ASSERT_TRUE(hint.startsWith(lead)) << hint.toStdString();
  EXPECT_EQ(ReadFile(hint.mid(lead.size()).toStdString()), "I00001 N 1 \r\nTscript\r\n");
}

TEST_F(ConsoleTest, TraceSaveFailureShowsTheErrorAndKeepsTheList) {
  TBoxRecorder boxes;
  SendTraceLine("Ikeep");
  QDir().mkdir(TraceLogFileName); // a directory cannot be written as a file
  QTest::mouseClick(Trace().PBSave, Qt::LeftButton);
  ASSERT_EQ(boxes.Texts.size(), 1u);
  EXPECT_NE(boxes.Texts[0].find(TraceLogFileName), std::string::npos) << boxes.Texts[0];
  EXPECT_EQ(Trace().Lines().Count(), 1u);
}

TEST_F(ConsoleTest, TraceLinesFromAWorkerArriveBeforeTheSenderGoesOn) {
  std::vector<size_t> seen;
  TTraceModel& lines = Trace().Lines();
  std::thread worker([&] {
    for (int i = 0; i < 50; ++i) {
      SendTraceLine("T" + std::to_string(i));
      seen.push_back(lines.Count());
    }
  });
  ASSERT_TRUE(WaitFor([&] { return Trace().Lines().Count() == 50; }));
  worker.join();
  for (size_t i = 0; i < seen.size(); ++i)
    EXPECT_EQ(seen[i], i + 1);
  // The view learns of the lines in a batch, and shows the newest.
  QListView* list = Trace().LBLog;
  ASSERT_TRUE(WaitFor([&] { return list->model()->rowCount() == 50; }));
  EXPECT_TRUE(WaitFor([&] {
    QRect last = list->visualRect(list->model()->index(49, 0));
    return last.isValid() && list->viewport()->rect().contains(last);
  }));
  EXPECT_FALSE(list->viewport()->rect().contains(list->visualRect(list->model()->index(0, 0))));
}

TEST_F(ConsoleTest, TraceLinesArePaintedInTheirKindsColour) {
  SendTraceLine("EXXXXXXXXXXXX");
  SendTraceLine("RXXXXXXXXXXXX");
  Trace().Lines().Flush();
  QListView* list = Trace().LBLog;
  list->scrollToTop();
  QImage image = list->viewport()->grab().toImage();
  // Glyph edges are blended with the background: look for pixels of the colour's hue.
  auto rowHas = [&](int row, auto hue) {
    for (int y = row * 11; y < row * 11 + 11; ++y)
      for (int x = 0; x < 100; ++x)
        if (hue(image.pixelColor(x, y))) return true;
    return false;
  };
  auto red = [](QColor c) { return c.red() > c.green() + 100 && c.red() > c.blue() + 100; };
  auto blue = [](QColor c) { return c.blue() > c.red() + 100 && c.blue() > c.green() + 100; };
  EXPECT_TRUE(rowHas(0, red));
  EXPECT_FALSE(rowHas(0, blue));
  EXPECT_TRUE(rowHas(1, blue));
  EXPECT_FALSE(rowHas(1, red));
  EXPECT_EQ(list->sizeHintForRow(0), 11);
}

TEST_F(ConsoleTest, TraceOptionsFollowTheBoxes) {
  TTraceForm& t = Trace();
  EXPECT_EQ(t.windowTitle(), "IBM Emulation - Trace display");
  // Until the first click, Detailed and Registers are enabled though Instructions is off.
  EXPECT_TRUE(t.CBTraceDets->isEnabled());
  QTest::mouseClick(t.CBTraceThds, Qt::LeftButton);
  EXPECT_TRUE(TraceThreads);
  EXPECT_FALSE(t.CBTraceDets->isEnabled());
  EXPECT_FALSE(t.CBTraceRegs->isEnabled());
  QTest::mouseClick(t.CBInstTrace, Qt::LeftButton);
  EXPECT_TRUE(TraceInstructions);
  EXPECT_TRUE(t.CBTraceDets->isEnabled());
  QTest::mouseClick(t.CBTraceDets, Qt::LeftButton);
  QTest::mouseClick(t.CBTraceScrs, Qt::LeftButton);
  EXPECT_TRUE(TraceDetails);
  EXPECT_TRUE(TraceScripts);
  QTest::mouseClick(t.CBInstTrace, Qt::LeftButton);
  EXPECT_FALSE(TraceInstructions);
  EXPECT_FALSE(t.CBTraceDets->isEnabled());
  EXPECT_FALSE(t.CBTraceRegs->isEnabled());
}

TEST_F(ConsoleTest, InstructionTraceSwitchedFromTheProcessorThreadShowsInTheBox) {
  TTraceForm& t = Trace();
  QTest::mouseClick(t.CBTraceThds, Qt::LeftButton); // Detailed and Registers now disabled
  std::thread processor([] { SetInstructionTrace(true); });
  processor.join();
  // The option takes effect at once; the box follows on the window thread.
  EXPECT_TRUE(TraceInstructions);
  ASSERT_TRUE(WaitFor([&] { return t.CBInstTrace->isChecked(); }));
  EXPECT_TRUE(t.CBTraceDets->isEnabled());
  EXPECT_TRUE(t.CBTraceRegs->isEnabled());
}

TEST_F(ConsoleTest, AddressStopChecksInstructionsThoughTheOperatorUncheckedIt) {
  TTraceForm& t = Trace();
  QTest::mouseClick(t.CBInstTrace, Qt::LeftButton);
  QTest::mouseClick(t.CBInstTrace, Qt::LeftButton);
  ASSERT_FALSE(TraceInstructions);
  Put(1, "^N^N^.^N");
  Console().EBAdSt->setText("2");
  CardLoaded();
  QTest::mouseClick(Console().PBStart, Qt::LeftButton);
  ASSERT_TRUE(WaitFor([&] { return Status() == "Address Stop at 00002"; })) << Status();
  EXPECT_TRUE(t.CBInstTrace->isChecked());
  ASSERT_GE(t.Lines().Count(), 1u);
  EXPECT_EQ(t.Lines().Line(t.Lines().Count() - 1).substr(0, 10), "I00002 N 1");
}
