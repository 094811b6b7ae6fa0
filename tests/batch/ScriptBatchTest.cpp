// Whole sessions run by scripts in batch mode: the real program, its exit status, its stdout and
// stderr, and the files the session leaves.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <string>

namespace {
struct TSession {
  int Status = -1;
  std::string Output;
  std::string Errors;
};

class ScriptBatchTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(QFile::copy(QStringLiteral(DECK_DIR "/SESSION.CRD"),
                            QDir(Folder.path()).filePath("SESSION.CRD")));
  }

  void Write(const char* name, const std::string& text) {
    QFile file(QDir(Folder.path()).filePath(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text.data(), static_cast<qint64>(text.size()));
  }

  std::string File(const char* name) const {
    QFile file(QDir(Folder.path()).filePath(name));
    if (!file.open(QIODevice::ReadOnly)) return "<missing>";
    return file.readAll().toStdString();
  }

  // tavro --batch with the arguments, in the test's folder, without a display.
  TSession Tavro(QStringList arguments) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
      environment.remove(name);
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(Folder.path());
    arguments.prepend("--batch");
    process.start(TAVRO_BIN, arguments);
    EXPECT_TRUE(process.waitForFinished(60000)) << "tavro did not end";
    TSession session;
    session.Status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    session.Output = process.readAllStandardOutput().toStdString();
    session.Errors = process.readAllStandardError().toStdString();
    return session;
  }

  QTemporaryDir Folder;
};

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

std::string PrintLine(const std::string& text) {
  return text + std::string(132 - text.size(), ' ') + "\r\n";
}

// The program halts twice for the operator; the script checks each stop and starts it again.
const char* const Session = "DECK 'SESSION.CRD' LOADCARD START\n"
                            "IARCHECK 500 'first stop'\n"
                            "START IARCHECK 600 'second stop'\n"
                            "START IARCHECK 700 'last halt'\n"
                            "SAVE PRINT 'OUT.PRN' SAVE PUNCH 'OUT.PUN'\n"
                            "DISPLAY 'Done at ' + IAREG\n";
} // namespace

TEST_F(ScriptBatchTest, SessionContinuesAProgramThatHaltsTwice) {
  Write("SESSION.OCL", Session);
  TSession run = Tavro({"SESSION.OCL"});
  EXPECT_EQ(run.Status, 0) << run.Errors;
  EXPECT_EQ(run.Output, "Done at 700\n");
  const std::string print =
      PrintLine("STEP ONE DONE") + PrintLine("STEP TWO DONE") + PrintLine("STEP THREE DONE");
  EXPECT_EQ(File("OUT.PRN"), print);
  EXPECT_EQ(File("TAVRO.PRN"), print);
  EXPECT_EQ(File("OUT.PUN"), "STEP TWO" + std::string(72, ' ') + "\r\n");
}

// A save the script asked for that fails is told at once; the script goes on, but the run does not
// end as a success.
TEST_F(ScriptBatchTest, AFailedSaveDuringTheScriptEndsWithFour) {
  Write("S.OCL", "DECK 'SESSION.CRD' LOADCARD START\n"
                 "SAVE PRINT 'NOFOLDER/OUT.PRN'\nSAVE PUNCH 'OUT.PUN'\nDISPLAY 'goes on'\n");
  TSession run = Tavro({"S.OCL"});
  EXPECT_EQ(run.Status, 4) << run.Errors;
  EXPECT_EQ(run.Output, "goes on\n");
  EXPECT_TRUE(Contains(run.Errors, "NOFOLDER/OUT.PRN\". No such file or directory")) << run.Errors;
  EXPECT_EQ(File("OUT.PUN"), "") << "the save after it is made (the program punched nothing yet)";
}

// A stop elsewhere than expected is shown on stdout and, Continue being taken, the script goes on.
TEST_F(ScriptBatchTest, IarcheckMismatchIsShownAndContinued) {
  Write("S.OCL", "DECK 'SESSION.CRD' LOADCARD START IARCHECK 501 'Not here' DISPLAY 'on'");
  TSession run = Tavro({"S.OCL"});
  EXPECT_EQ(run.Status, 0) << run.Errors;
  EXPECT_EQ(run.Output, "Not here\nThe emulator has stopped at address 00500, but a stop at "
                        "address 00501 was expected.\non\n");
}

// A tape drive's failure is a machine check, which a batch run tells at once rather than only in
// its last status line; the script goes on.
TEST_F(ScriptBatchTest, TapeFailureIsToldWhenItHappens) {
  Write("M.OCL", "MOUNT TAPE1 'NOSUCH.MT'\nDISPLAY 'goes on'\n");
  TSession run = Tavro({"M.OCL"});
  EXPECT_EQ(run.Output, "goes on\n");
  const std::string told = "tavro: Tape file not found: NOSUCH.MT (tape unit 1)\n";
  EXPECT_EQ(run.Errors.substr(0, told.size()), told) << run.Errors;
}

TEST_F(ScriptBatchTest, ScriptErrorEndsWithOneAndNamesTheLine) {
  Write("BAD.OCL", "DISPLAY 'before'\nSWITCH A ON\nCORE SIZE 16001\nDISPLAY 'after'\n");
  TSession run = Tavro({"BAD.OCL"});
  EXPECT_EQ(run.Status, 1);
  EXPECT_EQ(run.Output, "before\n");
  EXPECT_TRUE(Contains(run.Errors, "BAD.OCL line 3: Value to large: 16001 Max allowed=16000: "
                                   "\"16001\""))
      << run.Errors;
}

// A name without extension, on the command line or in EXEC, is read with .OCL; an error in an
// EXEC'd script fails the run although its caller goes on.
TEST_F(ScriptBatchTest, ExecAndItsErrors) {
  Write("MAIN.OCL", "EXEC SUB('x') DISPLAY 'main goes on'");
  Write("SUB.OCL", "DISPLAY 'sub ' + &0 + ' ' + &1\nRETURN");
  TSession run = Tavro({"MAIN"}); // read from MAIN.OCL
  EXPECT_EQ(run.Status, 1);
  EXPECT_EQ(run.Output, "sub SUB x\nmain goes on\n");
  EXPECT_TRUE(Contains(run.Errors, "SUB.OCL line 2: No previous CALL")) << run.Errors;
}

TEST_F(ScriptBatchTest, OptionsTakeTheAnswersThenCancel) {
  Write("ASK.OCL", "DISPLAY 'Which?' + CRLF + OPTION('one') + CRLF + OPTION('two')\n"
                   "IF OPTNUM = 2 DISPLAY 'took two'\n"
                   "DISPLAY 'Again?' + CRLF + OPTION('yes')\n"
                   "DISPLAY 'not reached'\n");
  TSession run = Tavro({"--answers", "2", "ASK.OCL"});
  EXPECT_EQ(run.Status, 0) << run.Errors;
  EXPECT_EQ(run.Output, "Which?\n[1] one\n[2] two\nChosen: 2\ntook two\nAgain?\n[1] yes\n");
  EXPECT_TRUE(Contains(run.Errors, "no answer left")) << run.Errors;

  run = Tavro({"--answers", "3", "ASK.OCL"});
  EXPECT_EQ(run.Status, 0) << run.Errors;
  EXPECT_TRUE(Contains(run.Errors, "answer 3 is not one of the options 1 to 2")) << run.Errors;
  EXPECT_FALSE(Contains(run.Output, "took two"));

  run = Tavro({"--answers", "1,x", "ASK.OCL"});
  EXPECT_EQ(run.Status, 2);
}

TEST_F(ScriptBatchTest, TimeoutEndsAnEndlessScriptWithThree) {
  Write("LOOP.OCL", ":AGAIN GOTO AGAIN");
  TSession run = Tavro({"--timeout", "0.3", "LOOP.OCL"});
  EXPECT_EQ(run.Status, 3) << run.Errors;
  EXPECT_TRUE(Contains(run.Errors, "time-out")) << run.Errors;
}

TEST_F(ScriptBatchTest, ScriptThatCannotBeLoadedEndsWithOne) {
  Write("TAB.OCL", "\tDECK 'X'");
  TSession run = Tavro({"TAB.OCL"});
  EXPECT_EQ(run.Status, 1);
  EXPECT_TRUE(Contains(run.Errors, "TAB.OCL line 1: Invalid character: \"\t\"")) << run.Errors;
}

// The tape example as a user runs it: its script mounts the blank reel shipped beside it, the
// program writes, reads back and prints its records and unloads the reel, which is saved.
TEST_F(ScriptBatchTest, TheTapeExampleRunsAWholeTapeSession) {
  const QDir folder(Folder.path());
  ASSERT_TRUE(QFile::copy(QStringLiteral(DECK_DIR "/TAPES.CRD"), folder.filePath("TAPES.CRD")));
  for (const char* name : {"tapes.OCL", "SCRATCH.MT"})
    ASSERT_TRUE(QFile::copy(QStringLiteral(EXAMPLES_DIR "/") + name, folder.filePath(name)));
  TSession run = Tavro({"--answers", "1", "tapes.OCL"});
  EXPECT_EQ(run.Status, 0) << run.Errors;
  EXPECT_TRUE(Contains(run.Output, "The tape program stopped at 400")) << run.Output;
  EXPECT_TRUE(Contains(run.Output, "Chosen: 1")) << run.Output;
  EXPECT_EQ(File("TAPES.PRN").substr(0, 134),
            PrintLine("ALPHA     0123456789ABCDEFGHIJKLMNOPQRSTg"));
  EXPECT_GT(File("729IV-1.TAP").size(), 200u);
  EXPECT_EQ(File("SCRATCH.MT"), "") << "the mounted file itself is never written";
}

// A script is found as its name is given, with ".OCL" added, and without regard to case where no
// file has the name exactly: on the command line and after EXEC, which upper-cases a word. A name
// without extension that is itself a file runs when there is no such .OCL file.
TEST_F(ScriptBatchTest, ScriptNamesIgnoreCaseWhenTheExactNameIsMissing) {
  Write("low.ocl", "EXEC sub DISPLAY 'main'\n");
  Write("sub.OCL", "DISPLAY 'sub'\n");
  Write("PLAIN", "DISPLAY 'plain'\n");
  struct TCase {
    const char* Name;
    const char* Output;
  } cases[] = {{"low", "sub\nmain\n"}, {"LOW.OCL", "sub\nmain\n"}, {"PLAIN", "plain\n"}};
  for (const TCase& c : cases) {
    TSession run = Tavro({c.Name});
    EXPECT_EQ(run.Status, 0) << c.Name << ": " << run.Errors;
    EXPECT_EQ(run.Output, c.Output) << c.Name;
  }
}
