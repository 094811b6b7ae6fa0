// Scripts in the windowed program: the console's script controls, the script display window, the
// wake-up at a processor stop, and the editor.
#include "scripts/ScriptWindows.h"
#include "ConsoleFixture.h"
#include "scripts/OCLDisplayForm.h"
#include "scripts/OCLEditForm.h"
#include "scripts/OCLThread.h"

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

namespace {
class ScriptWindowsTest : public ConsoleTest {
protected:
  void SetUp() override {
    ConsoleTest::SetUp();
    Console().SetScriptControls(&Scripts());
    Scripts().Attach(&Console());
  }
  void TearDown() override {
    Console().SetScriptControls(&Stops);
    ConsoleTest::TearDown();
  }

  TScriptSubsystem& Scripts() { return *Program->Scripts(); }
  TOCLDisplayForm& Display() { return *FindForm<TOCLDisplayForm>(TWindowId::ScriptDisplay); }
  std::string Write(const char* name, const std::string& text) {
    const std::string path = Dir.filePath(QString::fromLatin1(name)).toStdString();
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  bool Switch(int number) { return Console().CBSR[number - 1]->isChecked(); }
  bool ScriptsEnded() { return Scripts().Thread().Idle(); }
};
} // namespace

TEST_F(ScriptWindowsTest, OptionLinesAndTheOperatorsChoice) {
  EXPECT_FALSE(Console().PBScript->isEnabled()) << "no script known yet";
  const std::string file = Write("ASK.OCL", "SWITCH C ON\n"
                                            "DISPLAY 'MOUNT TAPE' + CRLF + OPTION('DONE') + CRLF "
                                            "+ OPTION('QUIT')\nIF OPTNUM = 2 SWITCH D ON\n");
  Scripts().RunScript(file);
  ASSERT_TRUE(WaitFor([&] { return Display().isVisible(); }));
  EXPECT_TRUE(Switch(3));
  EXPECT_EQ(Console().windowTitle(), QStringLiteral("IBM 1401 Emulator - ASK.OCL"));
  const auto& labels = Display().LineLabels();
  ASSERT_EQ(labels.size(), 3u);
  EXPECT_EQ(labels[0]->text(), QStringLiteral("MOUNT TAPE"));
  EXPECT_EQ(labels[2]->text(), QStringLiteral("QUIT"));
  EXPECT_TRUE(labels[2]->font().bold());
  EXPECT_LT(labels[0]->y(), labels[1]->y());
  EXPECT_LT(labels[1]->y(), labels[2]->y());
  EXPECT_FALSE(Display().PBContinue->isVisible()) << "options leave no Continue";
  EXPECT_TRUE(Display().PBCancel->isVisible());

  QTest::mouseClick(labels[2], Qt::LeftButton);
  EXPECT_FALSE(Display().isVisible());
  ASSERT_TRUE(WaitFor([&] { return Switch(4) && ScriptsEnded(); }));
  EXPECT_TRUE(WaitFor([&] { return Console().PBScript->isEnabled(); }));
}

TEST_F(ScriptWindowsTest, CancelEndsTheScript) {
  Scripts().RunScript(Write("C.OCL", "DISPLAY 'Wait'\nSWITCH A ON\n"));
  ASSERT_TRUE(WaitFor([&] { return Display().isVisible(); }));
  EXPECT_TRUE(Display().PBContinue->isVisible());
  QTest::mouseClick(Display().PBCancel, Qt::LeftButton);
  ASSERT_TRUE(WaitFor([&] { return ScriptsEnded(); }));
  EXPECT_FALSE(Switch(1));
  EXPECT_FALSE(Display().isVisible());
}

// A script that cannot be loaded is reported; its name stays, for the operator to mend the file.
TEST_F(ScriptWindowsTest, LoadErrorIsShownAndTheNameKept) {
  TBoxRecorder boxes;
  const std::string file = Write("BAD.OCL", "\tSWITCH A ON");
  Scripts().RunScript(file);
  ASSERT_EQ(boxes.Texts, std::vector<std::string>{"Invalid character: \"\t\""});
  EXPECT_EQ(Scripts().ScriptName(), file);
  EXPECT_TRUE(Console().PBScript->isEnabled());
  EXPECT_TRUE(Console().MIEdit->isEnabled());
  Write("BAD.OCL", "SWITCH B ON");
  QTest::mouseClick(Console().PBScript, Qt::LeftButton);
  EXPECT_TRUE(WaitFor([&] { return Switch(2); }));
}

TEST_F(ScriptWindowsTest, ScriptErrorIsTracedAndShown) {
  TBoxRecorder boxes;
  Scripts().RunScript(Write("E.OCL", "SWITCH A ON\nGOTO NOWHERE\n"));
  ASSERT_TRUE(WaitFor([&] { return ScriptsEnded() && !boxes.Texts.empty(); }));
  EXPECT_EQ(boxes.Texts, std::vector<std::string>{"Label not found: NOWHERE"});
  EXPECT_EQ(Program->Machine().Trace().Lines().back(), "EError: Label not found: NOWHERE");
}

// START has the console press Start; the processor's stop wakes the script, an operator halt not.
TEST_F(ScriptWindowsTest, StartWaitsForTheProcessorButNotForAnOperatorHalt) {
  Put(1, "^.^ ");
  IAR = 1;
  CardLoaded();
  Scripts().RunScript(Write("S.OCL", "START\nIARCHECK 2 SWITCH E ON"));
  ASSERT_TRUE(WaitFor([&] { return Switch(5) && ScriptsEnded(); }))
      << int(State) << " " << IAR << " " << int(Scripts().Thread().CurrentState()) << Status();
  EXPECT_EQ(State, ProgramHalt);

  // An endless loop, stopped by the operator: the script keeps waiting.
  Put(1, "^B001");
  Put(5, "^.");
  IAR = 1;
  CardLoaded();
  Scripts().RunScript(Write("L.OCL", "START SWITCH F ON"));
  ASSERT_TRUE(WaitFor([&] { return State == Running; }));
  Console().PBStopClick();
  ASSERT_TRUE(WaitFor([&] { return State == OperatorHalt && !Program->Machine().Busy(); }));
  for (int i = 0; i < 50; ++i)
    QCoreApplication::processEvents();
  EXPECT_EQ(Scripts().Thread().CurrentState(), ScriptWaiting);
  EXPECT_FALSE(Switch(6));
  // Reset discards it.
  Console().PBResetClick();
  EXPECT_TRUE(WaitFor([&] { return ScriptsEnded(); }));
  EXPECT_FALSE(Switch(6));
}

TEST_F(ScriptWindowsTest, EditorSavesOnlyAChange) {
  const std::string file = Write("ED.OCL", "SWITCH A ON\r\n");
  Scripts().RunScript(file);
  ASSERT_TRUE(WaitFor([&] { return ScriptsEnded(); }));
  Console().MIEditClick();
  auto& editor = *FindForm<TOCLEditForm>(TWindowId::ScriptEditor);
  ASSERT_TRUE(editor.isVisible());
  EXPECT_EQ(editor.MOText->toPlainText(), QStringLiteral("SWITCH A ON\n"));
  EXPECT_FALSE(editor.PBSave->isEnabled());
  editor.MOText->appendPlainText(QStringLiteral("SWITCH B ON"));
  EXPECT_TRUE(editor.PBSave->isEnabled());
  QTest::mouseClick(editor.PBCancel, Qt::LeftButton);
  EXPECT_EQ(ReadFile(file), "SWITCH A ON\r\n");
  Console().MIEditClick();
  editor.MOText->appendPlainText(QStringLiteral("SWITCH B ON"));
  QTest::mouseClick(editor.PBSave, Qt::LeftButton);
  EXPECT_FALSE(editor.isVisible());
  EXPECT_EQ(ReadFile(file), "SWITCH A ON\r\n\r\nSWITCH B ON\r\n");
}

// The command line's script first, else the settings' start-up script when the file exists; a
// card file on the command line is the reader's deck, not a script.
TEST_F(ScriptWindowsTest, StartupScript) {
  const std::string startup = Write("POWERON.OCL", "SWITCH A ON");
  Scripts().StartupScript({}, Dir.filePath("NONE.OCL").toStdString());
  EXPECT_TRUE(Scripts().ScriptName().empty());
  EXPECT_FALSE(Console().PBScript->isEnabled());
  Scripts().StartupScript({"DECK.CRD"}, startup);
  EXPECT_TRUE(Scripts().ScriptName().empty());
  Scripts().StartupScript({}, startup);
  EXPECT_EQ(Scripts().ScriptName(), startup);
  EXPECT_TRUE(WaitFor([&] { return Switch(1) && ScriptsEnded(); }));
  Scripts().StartupScript({Write("ARG.OCL", "SWITCH B ON")}, startup);
  EXPECT_TRUE(WaitFor([&] { return Switch(2) && ScriptsEnded(); }));
}
