// QUIL's window (Dump, Find, Exit, also while a dump is under way) and the program's command line.
#include "charsets/IBMChars.h"
#include "dump/MainForm.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <bit>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// A BCD image of records of the given texts and a tape mark.
void WriteBcd(const std::string& path, const std::vector<std::string>& records) {
  std::ofstream out(path, std::ios::binary);
  for (const std::string& record : records)
    for (size_t i = 0; i < record.size(); ++i) {
      const uint8_t code = AsciiToBcdOf(record[i]);
      const uint8_t parity = (std::popcount(static_cast<unsigned>(code)) & 1) ? 0x40 : 0;
      out.put(static_cast<char>(code | parity | (i == 0 ? 0x80 : 0)));
    }
  out.put(static_cast<char>(0x8F));
}

class QuilTest : public ::testing::Test {
protected:
  std::string Path(const char* name) const {
    return QDir(Folder.path()).filePath(name).toStdString();
  }

  struct TRun {
    int Status = -1;
    std::string Out, Errors;
  };
  TRun Quil(const QStringList& arguments, const QString& program = QStringLiteral(QUIL_BIN)) {
    QProcess process;
    process.setWorkingDirectory(Folder.path());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("DISPLAY");
    environment.remove("WAYLAND_DISPLAY");
    environment.remove("QT_QPA_PLATFORM");
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    EXPECT_TRUE(process.waitForFinished(60000));
    TRun run;
    run.Status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.Out = process.readAllStandardOutput().toStdString();
    run.Errors = process.readAllStandardError().toStdString();
    return run;
  }

  // quil under an address-space limit of kilobytes (ulimit -v).
  TRun QuilLimited(int kilobytes, const QStringList& arguments) {
    return Quil(QStringList{QStringLiteral("-c"),
                            QStringLiteral("ulimit -v %1 && exec \"$0\" \"$@\"").arg(kilobytes),
                            QStringLiteral(QUIL_BIN)} +
                    arguments,
                QStringLiteral("/bin/sh"));
  }

  // Runs the window's event loop until the dump has ended.
  static void Finish(TMainForm& form) {
    for (int i = 0; i < 6000 && form.Dumping(); ++i)
      QTest::qWait(5);
    ASSERT_FALSE(form.Dumping());
  }

  QTemporaryDir Folder;
};

TEST_F(QuilTest, DumpListsTheImageAndFindSelectsTheNextLineHoldingTheText) {
  WriteBcd(Path("D1401TP.BCD"), {std::string(85, 'A') + "NEEDLE", "HAY", "NEEDLE"});
  TMainForm form(Path("D1401TP.BCD"));
  std::vector<QString> messages;
  form.ShowMessage = form.ShowError = [&](const QString& text) { messages.push_back(text); };
  form.PBDumpClick();
  Finish(form);
  ASSERT_EQ(form.List()->model()->rowCount(), 7);
  EXPECT_EQ(form.List()->model()->index(0, 0).data().toString(),
            QStringLiteral("H Block Offset=000000 Size=91"));

  form.FindBox()->setText(QStringLiteral("  NEEDLE "));
  form.PBFindClick();
  EXPECT_EQ(form.List()->currentIndex().row(), 2);
  form.PBFindClick();
  EXPECT_EQ(form.List()->currentIndex().row(), 6);
  form.PBFindClick();
  EXPECT_EQ(form.List()->currentIndex().row(), 2);
  form.FindBox()->setText(QStringLiteral("STRAW"));
  form.PBFindClick();
  EXPECT_EQ(form.List()->currentIndex().row(), 2) << "text found nowhere leaves the selection";
  EXPECT_TRUE(messages.empty());
}

TEST_F(QuilTest, AMissingImageIsSaidAndTheListStays) {
  WriteBcd(Path("tape.bcd"), {"ONE"});
  TMainForm form(Path("tape.bcd"));
  std::vector<QString> messages;
  form.ShowMessage = [&](const QString& text) { messages.push_back(text); };
  form.ShowError = [&](const QString& text) { messages.push_back("error: " + text); };
  form.PBDumpClick();
  Finish(form);
  ASSERT_EQ(form.List()->model()->rowCount(), 2);
  QFile::remove(QString::fromStdString(Path("tape.bcd")));
  form.PBDumpClick();
  EXPECT_FALSE(form.Dumping());
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], QString::fromStdString("Tape file not found: " + Path("tape.bcd")));
  EXPECT_EQ(form.List()->model()->rowCount(), 2);
}

// Dump, Find and Exit clicked while a long dump is under way: the new dump starts afresh and
// lists the whole image once; Exit closes the window at once.
TEST_F(QuilTest, ClicksDuringALongDumpAreSafe) {
  std::vector<std::string> records(40000, std::string(300, 'B'));
  records[39999] = "LAST";
  WriteBcd(Path("big.bcd"), records);
  TMainForm form(Path("big.bcd"));
  form.show();
  form.SliceMilliseconds = 1;
  form.ShowMessage = form.ShowError = [](const QString& text) { FAIL() << text.toStdString(); };
  form.PBDumpClick();
  QCoreApplication::processEvents();
  ASSERT_TRUE(form.Dumping()) << "the image is large enough to take more than one slice";
  form.FindBox()->setText(QStringLiteral("B"));
  form.PBFindClick();
  form.PBDumpClick();
  QCoreApplication::processEvents();
  form.PBFindClick();
  Finish(form);
  EXPECT_EQ(form.Listing().BlockCount(), 40000u);
  EXPECT_EQ(form.Listing().LineCount(), 39999u * 5 + 2);
  form.FindBox()->setText(QStringLiteral("LAST"));
  form.PBFindClick();
  EXPECT_EQ(form.List()->currentIndex().row(), static_cast<int>(39999u * 5 + 1));

  form.PBDumpClick();
  QCoreApplication::processEvents();
  ASSERT_TRUE(form.Dumping());
  form.PBExitClick();
  EXPECT_FALSE(form.isVisible());
  QTest::qWait(50);
  EXPECT_FALSE(form.Dumping()) << "a closed window lists no further";
}

TEST_F(QuilTest, TheCommandLinePrintsAndFinds) {
  WriteBcd(Path("D1401TP.BCD"), {std::string(81, 'C') + "X", "YZ"});
  TRun print = Quil({"--print"});
  EXPECT_EQ(print.Status, 0) << print.Errors;
  EXPECT_EQ(print.Out, " Block Offset=000000 Size=82\n"
                       " 000000 CCCCCCCC CCCCCCCC CCCCCCCC CCCCCCCC CCCCCCCC CCCCCCCC CCCCCCCC "
                       "CCCCCCCC CCCCCCCC CCCCCCCC \n"
                       " 000050 CX\n"
                       " Block Offset=000052 Size=2\n"
                       " 000052 YZ\n");

  TRun found = Quil({"--find", "yz"});
  EXPECT_EQ(found.Status, 0) << found.Errors;
  EXPECT_EQ(found.Out, " 000052 YZ\n");
  TRun across = Quil({"--find", "CX", QString::fromStdString(Path("D1401TP.BCD"))});
  EXPECT_EQ(across.Out, " 000050 CX\n");
  TRun none = Quil({"--find", "NOTHERE"});
  EXPECT_EQ(none.Status, 1);
  EXPECT_EQ(none.Out, "");

  // An MT image, chosen by its name: one record of two characters at offset 4.
  {
    std::ofstream mt(Path("tape.mt"), std::ios::binary);
    const char bytes[] = {2, 0, 0, 0, 0x31, 0x32, 2, 0, 0, 0, 0, 0, 0, 0};
    mt.write(bytes, sizeof bytes);
  }
  TRun mt = Quil({"--print", "tape.mt"});
  EXPECT_EQ(mt.Status, 0) << mt.Errors;
  EXPECT_EQ(mt.Out, " Block Offset=000004 Size=2\n 000004 AB\n");

  // A tape the drives saved, listed by its own name: the same MT record; one saved from a BCD reel
  // begins as no MT image does and lists as BCD.
  std::filesystem::copy_file(Path("tape.mt"), Path("729IV-1.TAP"));
  TRun saved = Quil({"--print", "729IV-1.TAP"});
  EXPECT_EQ(saved.Status, 0) << saved.Errors;
  EXPECT_EQ(saved.Out, mt.Out);
  WriteBcd(Path("729IV-2.tap"), {"YZ"});
  TRun savedBcd = Quil({"--print", "729IV-2.tap"});
  EXPECT_EQ(savedBcd.Status, 0) << savedBcd.Errors;
  EXPECT_EQ(savedBcd.Out, " Block Offset=000000 Size=2\n 000000 YZ\n");

  TRun missing = Quil({"--print", "nothing.bcd"});
  EXPECT_EQ(missing.Status, 2);
  EXPECT_EQ(missing.Errors, "quil: Tape file not found: nothing.bcd\n");
  TRun folder = Quil({"--find", "A", "."});
  EXPECT_EQ(folder.Status, 2);
  EXPECT_NE(folder.Errors.find("Tape file cannot be read: .: Is a directory"), std::string::npos)
      << folder.Errors;
  // Without a display the window cannot open: the listing goes to stdout instead.
  TRun noDisplay = Quil({"tape.mt"});
  EXPECT_EQ(noDisplay.Status, 0) << noDisplay.Errors;
  EXPECT_EQ(noDisplay.Out, mt.Out);
  EXPECT_EQ(noDisplay.Errors, "quil: no display found; writing the listing on stdout\n");
  EXPECT_EQ(Quil({"nothing.bcd"}).Status, 2);
  EXPECT_EQ(Quil({"--find"}).Status, 2);
  EXPECT_EQ(Quil({"--print", "a", "b"}).Status, 2);
  EXPECT_EQ(Quil({"--bogus"}).Status, 2);
}

// An image larger than the machine can hold is refused up front, naming the file, and a device
// with no end is read only up to that size: a message and status 2, never an abort (134) or a
// read until killed. A quarter of a 400 MB address space is the limit there.
TEST_F(QuilTest, ImagesTooLargeEndWithAMessage) {
  std::ofstream(Path("BIG.BCD")).close();
  std::filesystem::resize_file(Path("BIG.BCD"), 1500000000);
  struct TCase {
    int Kilobytes; // 0: no limit
    QStringList Arguments;
    std::string Told;
  } cases[] = {
      {0, {"--print", "BIG.BCD"}, "quil: Tape file too large: BIG.BCD (1500000000 bytes, at most "},
      {1000000,
       {"--print", "BIG.BCD"},
       "quil: Tape file too large: BIG.BCD (1500000000 bytes, at most 256000000)"},
      {400000,
       {"--print", "/dev/zero"},
       "quil: Tape file too large: /dev/zero (more than 102400000 bytes, at most 102400000)"},
      {400000,
       {"--find", "X", "/dev/zero"},
       "quil: Tape file too large: /dev/zero (more than 102400000 bytes"},
  };
  for (const TCase& c : cases) {
    const TRun run = c.Kilobytes == 0 ? Quil(c.Arguments) : QuilLimited(c.Kilobytes, c.Arguments);
    EXPECT_EQ(run.Status, 2) << c.Told << "\n" << run.Errors;
    EXPECT_EQ(run.Errors.rfind(c.Told, 0), 0u) << run.Errors;
    EXPECT_EQ(run.Out, "");
  }
}
} // namespace
