// The real program in batch mode: exit statuses, the status line and the files a run leaves.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

#include <string>
#include <vector>

namespace {
struct TRun {
  int Status = -1;
  std::string Errors;
};

class BatchTest : public ::testing::Test {
protected:
  // Starts program (tavro unless said) in the test's folder with no display.
  void Start(QProcess& process, const QStringList& arguments, const QString& program = TAVRO_BIN,
             const QProcessEnvironment& extra = {}) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("DISPLAY");
    environment.remove("WAYLAND_DISPLAY");
    environment.remove("QT_QPA_PLATFORM");
    environment.insert(extra);
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(Folder.path());
    process.start(program, arguments);
  }

  // Runs tavro in a fresh folder with no display; with an address space of at most memory bytes
  // when memory is given.
  TRun Tavro(const QStringList& arguments, rlim_t memory = 0) {
    QProcess process;
    if (memory != 0)
      process.setChildProcessModifier([memory] {
        const rlimit limit{memory, memory};
        setrlimit(RLIMIT_AS, &limit);
      });
    Start(process, arguments);
    EXPECT_TRUE(process.waitForFinished(60000)) << "tavro did not end";
    TRun run;
    run.Status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.Errors = process.readAllStandardError().toStdString();
    return run;
  }

  static QString Deck(const char* name) { return QStringLiteral(DECK_DIR "/") + name; }

  std::string File(const char* name) const {
    QFile file(QDir(Folder.path()).filePath(name));
    if (!file.open(QIODevice::ReadOnly)) return "<missing>";
    return file.readAll().toStdString();
  }

  static std::string Line(const std::string& text) {
    return text + std::string(132 - text.size(), ' ') + "\r\n";
  }

  QTemporaryDir Folder;
};

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}
} // namespace

TEST_F(BatchTest, HaltingDeckEndsWithZeroAndItsPrintFile) {
  TRun run = Tavro({"--batch", Deck("HALT.CRD")});
  EXPECT_EQ(run.Status, 0) << run.Errors;
  EXPECT_TRUE(Contains(run.Errors, "Program Halt at 0")) << run.Errors;
  EXPECT_EQ(File("TAVRO.PRN"), Line("HALTED"));
}

// The deck named on the command line is read through the control file from the start: characters
// outside the basic set are neither refused nor lost.
TEST_F(BatchTest, DeckWithCharactersOutsideTheBasicSet) {
  TRun run = Tavro({"--batch", Deck("CHARS.CRD")});
  EXPECT_EQ(run.Status, 0) << run.Errors;
  EXPECT_FALSE(Contains(run.Errors, "Unmapped")) << run.Errors;
  EXPECT_EQ(File("TAVRO.PRN"), Line("(A+B)=C;"));
}

TEST_F(BatchTest, ReadingPastTheLastCardEndsWithOneAndTheReadersMessage) {
  TRun run = Tavro({"--batch", Deck("READPAST.CRD")});
  EXPECT_EQ(run.Status, 1);
  EXPECT_TRUE(Contains(run.Errors, "Card reader empty")) << run.Errors;
}

// Without its control file the program cannot read the deck: bad input, said once.
TEST_F(BatchTest, DeckThatCannotBeReadEndsWithTwoAndOneMessage) {
  const QString program = QDir(Folder.path()).filePath("tavro");
  ASSERT_TRUE(QFile::copy(TAVRO_BIN, program));
  QFile(program).setPermissions(QFile::permissions(TAVRO_BIN));
  QProcess process;
  Start(process, {"--batch", Deck("HALT.CRD")}, program);
  ASSERT_TRUE(process.waitForFinished(20000)) << "tavro did not end";
  EXPECT_EQ(process.exitCode(), 2);
  const std::string errors = process.readAllStandardError().toStdString();
  const size_t first = errors.find("tavro.CMC");
  ASSERT_NE(first, std::string::npos) << errors;
  EXPECT_EQ(errors.find("tavro.CMC", first + 1), std::string::npos) << errors;
  EXPECT_FALSE(QFile::exists(QDir(Folder.path()).filePath("TAVRO.PRN"))) << "nothing ran";
}

// The reader's message has lines; on a terminal each must start a line of its own, not overwrite
// the one before (a bare CR would).
TEST_F(BatchTest, UnmappedCharacterMessageKeepsItsLinesOnATerminal) {
  QFile deck(QDir(Folder.path()).filePath("BAD.CRD"));
  ASSERT_TRUE(deck.open(QIODevice::WriteOnly));
  deck.write(QByteArray("ABC\x01"
                        "DEF\n",
                        8));
  deck.close();
  TRun run = Tavro({"--batch", "BAD.CRD"});
  EXPECT_EQ(run.Status, 2) << run.Errors;
  EXPECT_EQ(run.Errors.find('\r'), std::string::npos) << run.Errors;
  for (const char* line : {"\nBAD.CRD\n", "\nCard in error (original):-\nABC\\x01DEF",
                           "\nPartially translated:-\n", "\nMapping String:-\n"})
    EXPECT_TRUE(Contains(run.Errors, line)) << line << " in " << run.Errors;
}

// A batch run loads no part of the window toolkit: the program names no Qt library among those it
// needs, and the dynamic loader's own record of the files it maps (if it has a loader at all)
// names none either.
TEST_F(BatchTest, BatchModeLoadsNoWindowToolkit) {
  QFile binary(TAVRO_BIN);
  ASSERT_TRUE(binary.open(QIODevice::ReadOnly));
  EXPECT_FALSE(binary.readAll().contains("libQt6"));
  QProcess process;
  QProcessEnvironment loaderRecord;
  loaderRecord.insert("LD_DEBUG", "files");
  Start(process, {"--batch", Deck("HALT.CRD")}, TAVRO_BIN, loaderRecord);
  ASSERT_TRUE(process.waitForFinished(30000));
  EXPECT_EQ(process.exitCode(), 0);
  const std::string loader = process.readAllStandardError().toStdString();
  EXPECT_FALSE(Contains(loader, "libQt")) << loader.substr(0, 2000);
}

// SIGTERM, SIGINT and SIGHUP end a run as the console's Stop would: the print so far is saved and
// the status line and the exit status say why.
TEST_F(BatchTest, ASignalStopsTheRunAndKeepsItsOutput) {
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    QFile::remove(QDir(Folder.path()).filePath("TAVRO.PRN"));
    QProcess process;
    Start(process, {"--batch", Deck("LOOP.CRD")});
    ASSERT_TRUE(process.waitForStarted());
    QThread::msleep(300);
    ::kill(static_cast<pid_t>(process.processId()), signal);
    ASSERT_TRUE(process.waitForFinished(20000));
    const std::string errors = process.readAllStandardError().toStdString();
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << signal;
    EXPECT_EQ(process.exitCode(), 128 + signal) << errors;
    EXPECT_TRUE(Contains(errors, "Operator Halt at 0")) << errors;
    EXPECT_TRUE(Contains(errors, "stopped by SIG")) << errors;
    EXPECT_EQ(File("TAVRO.PRN"), "") << "written, and empty";
  }
}

// A print file that cannot be written is a failure of the run, named with its file.
TEST_F(BatchTest, PrintFileThatCannotBeWrittenEndsWithFour) {
  ASSERT_TRUE(QDir(Folder.path()).mkdir("TAVRO.PRN"));
  TRun run = Tavro({"--batch", Deck("HALT.CRD")});
  EXPECT_EQ(run.Status, 4) << run.Errors;
  EXPECT_TRUE(Contains(run.Errors, "TAVRO.PRN")) << run.Errors;
}

TEST_F(BatchTest, TimeoutStopsAnEndlessLoopWithThree) {
  TRun run = Tavro({"--batch", "--timeout", "0.5", Deck("LOOP.CRD")});
  EXPECT_EQ(run.Status, 3);
  EXPECT_TRUE(Contains(run.Errors, "Operator Halt at 0")) << run.Errors;
  EXPECT_EQ(File("TAVRO.PRN"), ""); // written, and empty
}

TEST_F(BatchTest, SwitchesPunchAndTrace) {
  TRun run =
      Tavro({"--batch", "--switches", "b", "--punch", "OUT.PUN", "--trace", Deck("SWITCHES.CRD")});
  EXPECT_EQ(run.Status, 0) << run.Errors;
  EXPECT_EQ(File("TAVRO.PRN"), Line("B ON"));
  EXPECT_EQ(File("OUT.PUN"), "PUNCHED" + std::string(73, ' ') + "\r\n");
  std::string log = File("TAVRO.LOG");
  EXPECT_TRUE(Contains(log, "B   Branch if Indicator On \"B\" (Switch B)")) << log.substr(0, 400);

  run = Tavro({"--batch", Deck("SWITCHES.CRD")});
  EXPECT_EQ(File("TAVRO.PRN"), Line("B OFF"));
}

TEST_F(BatchTest, CoreSizeApplies) {
  // The program lies above 1500: it cannot load into 1400 positions.
  EXPECT_EQ(Tavro({"--batch", Deck("HIGH.CRD")}).Status, 0);
  TRun run = Tavro({"--batch", "--core-size", "1400", Deck("HIGH.CRD")});
  EXPECT_EQ(run.Status, 1);
  EXPECT_TRUE(Contains(run.Errors, "Invalid Address: 1")) << run.Errors;
}

TEST_F(BatchTest, BadCommandLinesAndMissingFilesEndWithTwo) {
  const std::vector<QStringList> cases = {
      {"--batch", "--bogus"},
      {"--batch", "--core-size", "3000", Deck("HALT.CRD")},
      {"--batch", "--timeout", "soon", Deck("HALT.CRD")},
      {"--batch", "--switches", "XYZ", Deck("HALT.CRD")},
      {"--batch", "--punch"},
      {"--batch", Deck("HALT.CRD"), Deck("LOOP.CRD")},
      {"--batch", "NOSUCH.CRD"},
      {"--batch", "--tape", "1=NOSUCH.MT", Deck("HALT.CRD")},
      {"--batch", "--tape", "9=NOSUCH.MT", Deck("HALT.CRD")},
  };
  for (const QStringList& arguments : cases) {
    TRun run = Tavro(arguments);
    EXPECT_EQ(run.Status, 2) << arguments.join(' ').toStdString();
    EXPECT_FALSE(run.Errors.empty()) << arguments.join(' ').toStdString();
    EXPECT_EQ(File("TAVRO.PRN"), "<missing>") << "nothing may run";
  }
}

// A tape with no end is read only up to what the machine can hold (a quarter of the address
// space allowed here, 100 MB), then refused naming the file: a message and status 2, not a read
// until killed.
TEST_F(BatchTest, ATapeWithNoEndIsRefused) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a sanitizer reserves more address space than the limit";
#endif
  QProcess process;
  Start(process,
        {"-c", "ulimit -v 400000 && exec \"$0\" \"$@\"", TAVRO_BIN, "--batch", "--tape",
         "1=/dev/zero", Deck("HALT.CRD")},
        "/bin/sh");
  ASSERT_TRUE(process.waitForFinished(60000)) << "tavro did not end";
  EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(process.exitCode(), 2);
  const std::string errors = process.readAllStandardError().toStdString();
  EXPECT_TRUE(Contains(errors, "Tape file too large: /dev/zero (more than 102400000 bytes"))
      << errors;
  EXPECT_EQ(File("TAVRO.PRN"), "<missing>") << "nothing may run";
}

// A deck larger than the memory allowed (30 MB of address space for a deck of 32 MB) ends the run
// with a message naming the deck and status 2, not an abort.
TEST_F(BatchTest, ADeckLargerThanMemoryIsTold) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a sanitizer reserves more address space than the limit";
#endif
  {
    QFile halt(Deck("HALT.CRD"));
    ASSERT_TRUE(halt.open(QIODevice::ReadOnly));
    QFile deck(QDir(Folder.path()).filePath("BIG.CRD"));
    ASSERT_TRUE(deck.open(QIODevice::WriteOnly));
    deck.write(halt.readAll());
    const QByteArray cards = QByteArray("ABCDEFGHIJKLMNOPQRSTUVWXYZ01234\n").repeated(1000000);
    ASSERT_EQ(deck.write(cards), cards.size());
  }
  QProcess process;
  Start(process, {"-c", "ulimit -v 30000 && exec \"$0\" \"$@\"", TAVRO_BIN, "--batch", "BIG.CRD"},
        "/bin/sh");
  ASSERT_TRUE(process.waitForFinished(60000)) << "tavro did not end";
  EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(process.exitCode(), 2);
  const std::string errors = process.readAllStandardError().toStdString();
  EXPECT_TRUE(Contains(errors, "Not enough memory for the deck BIG.CRD: ")) << errors;
}

TEST_F(BatchTest, WithoutADisplayTheProgramFallsBackToBatchMode) {
  TRun run = Tavro({Deck("HALT.CRD")});
  EXPECT_EQ(run.Status, 0) << run.Errors;
  EXPECT_TRUE(Contains(run.Errors, "running in batch mode")) << run.Errors;
  EXPECT_EQ(File("TAVRO.PRN"), Line("HALTED"));
}

TEST_F(BatchTest, HelpAndVersion) {
  QProcess process;
  process.start(TAVRO_BIN, {"--help"});
  ASSERT_TRUE(process.waitForFinished(30000));
  EXPECT_EQ(process.exitCode(), 0);
  std::string help = process.readAllStandardOutput().toStdString();
  for (const char* option : {"--batch", "--timeout", "--core-size", "--switches", "--punch",
                             "--trace", "--turbo", "--version"})
    EXPECT_TRUE(Contains(help, option)) << option;
  process.start(TAVRO_BIN, {"--version"});
  ASSERT_TRUE(process.waitForFinished(30000));
  EXPECT_TRUE(Contains(process.readAllStandardOutput().toStdString(), "tavro "));
}

// A program that prints or punches for ever, in an address space far smaller than all it makes.
// The print goes to its file as it is printed: the run ends at its time-out with every line. The
// punched cards are held until saved: the run ends at the first allocation that fails, with a
// machine check and its output so far, rather than running on failing.
TEST_F(BatchTest, EndlessOutputInLittleMemory) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a sanitizer reserves more address space than the limit";
#endif
  constexpr rlim_t Memory = 160 << 20;
  TRun print = Tavro({"--batch", "--timeout", "2", Deck("PRINTLOOP.CRD")}, Memory);
  EXPECT_EQ(print.Status, 3) << print.Errors;
  EXPECT_FALSE(Contains(print.Errors, "Error")) << print.Errors;
  QFile file(QDir(Folder.path()).filePath("TAVRO.PRN"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const qint64 size = file.size(), lines = size / 134;
  EXPECT_EQ(size % 134, 0);
  EXPECT_GT(lines, 100000) << "more than the printer holds in memory";
  for (qint64 line : {qint64(0), lines / 3, lines / 2, lines - 1}) {
    file.seek(line * 134);
    EXPECT_EQ(file.read(134).toStdString(), Line("LOOP")) << line;
  }
  file.close();
  QFile::remove(file.fileName());

  TRun punch = Tavro({"--batch", "--timeout", "100", Deck("PUNCHLOOP.CRD")}, Memory);
  EXPECT_EQ(punch.Status, 1) << punch.Errors;
  EXPECT_TRUE(Contains(punch.Errors, "Out of memory at: ")) << punch.Errors;
  EXPECT_LT(punch.Errors.size(), 1000u) << "told once";
  EXPECT_EQ(File("TAVRO.PRN"), "") << "the output so far is saved";
}

// However little memory there is, a run ends with a message and one of its documented statuses:
// never an abort, never a loop.
TEST_F(BatchTest, EveryRunInLittleMemoryEndsWithADocumentedStatus) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a sanitizer reserves more address space than the limit";
#endif
  for (rlim_t megabytes : {4, 8, 12, 16, 24, 40}) {
    for (const char* deck : {"PRINTLOOP.CRD", "PUNCHLOOP.CRD"}) {
      TRun run = Tavro({"--batch", "--timeout", "1", Deck(deck)}, megabytes << 20);
      // In the least memory the deck itself may not load: a file that cannot be used (2).
      EXPECT_TRUE(run.Status == 1 || run.Status == 3 ||
                  (run.Status == 2 && Contains(run.Errors, "Not enough memory for the deck")))
          << deck << " in " << megabytes << " MB: " << run.Status << " " << run.Errors;
      EXPECT_FALSE(run.Errors.empty()) << deck << " in " << megabytes << " MB";
      EXPECT_LT(run.Errors.size(), 1000u) << deck << " in " << megabytes << " MB";
    }
  }
}
