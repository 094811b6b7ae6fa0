// The 1403 printer: forming lines, word-mark print, the mapping string, carriage control, the
// line count, saving, failures and the instruction path.
#include "unitrecord/Printer.h"

#include "charsets/CharMap.h"
#include "support/MachineFixture.h"
#include "unitrecord/CardReadPunch.h"
#include "unitrecord/Support.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <filesystem>

namespace {
std::string Blanks(size_t n) {
  return std::string(n, ' ');
}
std::string Line(const std::string& text) {
  return text + Blanks(132 - text.size());
}
std::vector<std::string> Names(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class PrinterTest : public MachineTest {
protected:
  void SetUp() override {
    MachineTest::SetUp();
    MappingString = BasicMinChars;
  }
  void TearDown() override {
    MachineTest::TearDown();
    MappingString = BasicMinChars;
    Turbo = false;
  }

  // What the window learns of a request: nothing (a failure, or Turbo on: the timer refreshes), a
  // refresh, or a refresh that brings the newest lines into view.
  enum class TUpdate { None, Refresh, ScrollAndRefresh };
  TUpdate Request(uint16_t op, uint16_t modifier = 0, const std::string& text = std::string()) {
    TDeviceRequest request{op, modifier, 0, text.empty() ? nullptr : &text};
    Changes.Take();
    Printer.HandleRequest(request);
    if (!Changes.Take()) return TUpdate::None;
    return Printer.TakeNewLines() ? TUpdate::ScrollAndRefresh : TUpdate::Refresh;
  }
  // The print list as a pattern: L for a printed line, . for an empty one.
  std::string Pattern() const {
    std::string pattern;
    for (std::string_view line : Printer.PrintList())
      pattern += line.empty() ? '.' : 'L';
    return pattern;
  }

  TTempDir Files;
  TPrinter1403 Printer;
  TChangeRecorder Changes{Printer};
};
} // namespace

TEST_F(PrinterTest, PrintFormsALineOf201To332) {
  Put(200, "Z");
  Put(201, "ABCDE");
  Put(333, "Z");
  EXPECT_EQ(Request(PrinterPrint), TUpdate::ScrollAndRefresh);
  EXPECT_EQ(Printer.PrintList(), TRecordList{Line("ABCDE")});
  EXPECT_EQ(Printer.LineCount(), 1u);
  EXPECT_EQ(BAR.Get(), 332);

  Put(201, "^A");
  Put(332, "^Q");
  Request(PrinterPrint, 2); // anything but 1 is a normal print
  EXPECT_EQ(Printer.PrintList()[1], Line("ABCDE").substr(0, 131) + "Q");
}

TEST_F(PrinterTest, LinesFollowTheMappingString) {
  // Codes the basic minimum set has no character for print as blanks.
  Put(201, ":=)A");
  Request(PrinterPrint);
  EXPECT_EQ(Printer.PrintList()[0], Line("   A"));

  std::string map(MapChars);
  map[49] = 'a';
  MappingString = map;
  Request(PrinterPrint);
  EXPECT_EQ(Printer.PrintList()[1], Line(":=)a"));
}

TEST_F(PrinterTest, WordMarkPrint) {
  Put(201, "^ABCDEFGHI^JKL");
  Put(250, "XYZ");
  Request(PrinterPrint, 1);
  EXPECT_EQ(Printer.PrintList()[0], Line("1        1"));

  std::string map(MapChars);
  map[0] = '.';
  map[1] = '*';
  MappingString = map;
  Request(PrinterPrint, 1);
  EXPECT_EQ(Printer.PrintList()[1], "*........*" + std::string(122, '.'));
}

TEST_F(PrinterTest, CarriageControl) {
  enum { P = 0xFFFF, Reset = 0xFFFE };
  struct Case {
    std::vector<uint16_t> steps; // carriage values, P = print, Reset = reset request
    std::string pattern;
    unsigned pending;
  } cases[] = {
      {{2, P, P}, "L..L", 0},
      {{1003}, "...", 0},
      {{5, 2, P}, "L..", 0},
      {{P, 1000}, "L", 0},
      {{3, 1001, P}, ".L", 0}, // an immediate skip drops the pending space
      {{1012, P}, "............L", 0},
      {{2, Reset, P}, "L..", 0}, // the pending space survives a reset
      {{P, 4}, "L", 4},
  };
  for (const auto& c : cases) {
    Request(PrinterClear);
    Request(PrinterCarriage, 0);
    for (uint16_t step : c.steps) {
      if (step == P)
        Request(PrinterPrint);
      else if (step == Reset)
        Request(PrinterClear);
      else
        EXPECT_EQ(Request(PrinterCarriage, step), TUpdate::Refresh);
    }
    EXPECT_EQ(Pattern(), c.pattern) << c.steps.size() << " steps, first " << c.steps[0];
    EXPECT_EQ(Printer.PendingSpace(), c.pending);
  }
}

TEST_F(PrinterTest, LineCount) {
  for (int i = 0; i < 33; ++i) {
    Request(PrinterCarriage, 1);
    Request(PrinterPrint);
  }
  PrinterLineCount = 999;
  EXPECT_EQ(Request(PrinterLineCountRequest), TUpdate::Refresh);
  EXPECT_EQ(PrinterLineCount.Get(), 66);
  Request(PrinterClear);
  Request(PrinterLineCountRequest);
  EXPECT_EQ(PrinterLineCount.Get(), 0);
}

TEST_F(PrinterTest, InvalidOperationsChangeNothing) {
  Request(PrinterPrint);
  Request(PrinterCarriage, 3);
  for (uint16_t op : {0, 2, 3, 4, 6, 10, 65535}) {
    EXPECT_EQ(ErrorOf([&] { Request(op); }), "Invalid I/O Op for PRN: " + std::to_string(op));
    EXPECT_THROW(Request(op), EIOCheck);
  }
  EXPECT_EQ(Pattern(), "L");
  EXPECT_EQ(Printer.PendingSpace(), 3u);
}

TEST_F(PrinterTest, StorageErrorPrintsNothingAndLeavesBAR) {
  CoreClear();
  CoreInitCheck = true;
  Put(201, std::string(50, 'A'));
  try {
    Request(PrinterPrint);
    FAIL() << "no storage error";
  } catch (const EProcessCheck& e) {
    EXPECT_EQ(e.Message(), "Read from Uninitialized Core at: ");
    EXPECT_EQ(e.Address, 251);
  }
  EXPECT_EQ(BAR.Get(), 251);
  EXPECT_TRUE(Printer.PrintList().empty());
}

TEST_F(PrinterTest, SaveWritesCrLfLinesAndKeepsThem) {
  std::string file = Files.Write("out.prn", std::string(1000, 'x'));
  Put(201, "TOTAL");
  Request(PrinterPrint);
  Request(PrinterCarriage, 1002);
  EXPECT_EQ(Request(PrinterSave, 0, file), TUpdate::Refresh);
  EXPECT_EQ(Files.Read("out.prn"), Line("TOTAL") + "\r\n\r\n\r\n");
  EXPECT_EQ(Printer.LineCount(), 3u);

  Request(PrinterClear);
  Request(PrinterSave, 0, file);
  EXPECT_EQ(Files.Read("out.prn"), "");

  Request(PrinterPrint);
  EXPECT_THROW(Printer.Save(Files.Path("no/such/dir/out.prn")), Exception);
  EXPECT_EQ(Printer.LineCount(), 1u);
}

// The print goes to a temporary file beside TAVRO.PRN as it is printed; the end renames it.
TEST_F(PrinterTest, OutputFileAtProgramEnd) {
  std::filesystem::path old = std::filesystem::current_path();
  std::filesystem::current_path(Files.Root());
  Files.Write("TAVRO.PRN", "old contents that are longer");
  Put(201, "END");
  Request(PrinterPrint);
  const std::vector<std::string> during = Names(Files.Root());
  Printer.WriteOutputFile();
  std::filesystem::current_path(old);
  ASSERT_EQ(during.size(), 2u);
  EXPECT_EQ(during[1], "TAVRO.PRN");
  EXPECT_EQ(during[0].rfind(".TAVRO.PRN.", 0), 0u) << during[0];
  EXPECT_EQ(Files.Read("TAVRO.PRN"), Line("END") + "\r\n");
  EXPECT_EQ(Names(Files.Root()), std::vector<std::string>{"TAVRO.PRN"});
  EXPECT_EQ(Printer.LineCount(), 0u) << "the print is released";
}

TEST_F(PrinterTest, TurboLeavesTheRefreshToTheTimer) {
  Turbo = true;
  EXPECT_EQ(Request(PrinterPrint), TUpdate::None);
  EXPECT_EQ(Request(PrinterCarriage, 1001), TUpdate::None);
  EXPECT_EQ(Pattern(), "L.");
}

TEST_F(PrinterTest, PrintInstructionsThroughThePrinter) {
  PrinterDevice = &Printer;
  Put(201, "^HELLO");
  Run(1000, "FS"); // after print, space 2
  Run(1000, "2");  // W
  EXPECT_EQ(BAR.Get(), 333);
  Run(1000, "2o"); // W with the lozenge: the word marks
  Run(1000, "FK"); // immediate space 2
  EXPECT_EQ(Printer.PrintList(), (TRecordList{Line("HELLO"), "", "", Line("1"), "", ""}));
}

// A storage check while the printer or the punch reads storage stops the machine, as every other
// device error does, besides the error box: the processor must not run on.
TEST_F(PrinterTest, StorageCheckWhilePrintingOrPunchingStopsTheMachine) {
  TErrorBoxes boxes;
  TCharMap charMap{Files.Path("TAVRO.CMC")};
  TCardReadPunch reader{charMap, "/opt/tavro/"};
  PrinterDevice = &Printer;
  ReaderDevice = &reader;
  CoreInitCheck = true;
  struct TCase {
    const char* Instruction;
    const char* Message;
  } cases[] = {{"2", "Read from Uninitialized Core at: 201"},
               {"4", "Read from Uninitialized Core at: 101"}};
  for (const TCase& c : cases) {
    CoreClear();
    State = Running;
    boxes.Texts.clear();
    Run(1000, c.Instruction);
    EXPECT_EQ(State.Get(), MachineCheck) << c.Instruction;
    EXPECT_EQ(StopMessage.Get(), c.Message) << c.Instruction;
    EXPECT_EQ(boxes.Texts, std::vector<std::string>{"Read from Uninitialized Core at: "});
  }
  EXPECT_TRUE(Printer.PrintList().empty());
  EXPECT_TRUE(reader.Deck(DeckPunchN).empty());
}

// A device that cannot allocate what a request needs stops the machine, once: running on would
// fail the same way at every request.
TEST_F(PrinterTest, AllocationFailureInARequestStopsTheMachine) {
  class TFullDevice : public TDevice {
  public:
    void HandleRequest(const TDeviceRequest&) override { throw std::bad_alloc(); }
  } full;
  TErrorBoxes boxes;
  PrinterDevice = &full;
  State = Running;
  Run(1000, "2");
  EXPECT_EQ(State.Get(), MachineCheck);
  EXPECT_EQ(StopMessage.Get(), "Out of memory at: 1000");
  EXPECT_EQ(boxes.Texts, std::vector<std::string>{"Out of memory"});
}

namespace {
// A print of many lines as the printer makes them: line n is printed (its number, padded) when n
// is not a multiple of 3, else empty.
std::string SpoolLine(size_t n) {
  if (n % 3 == 0) return {};
  std::string line = std::to_string(n);
  return line + Blanks(PrintLineLength - line.size());
}
} // namespace

// Memory stays bounded however long the print: the newest lines are held, every older one is read
// back from the file through an index that thins itself out, and the file holds every line.
TEST(PrintSpoolTest, OlderLinesReadBackThroughABoundedIndex) {
  struct TCase {
    TPrintSpoolShape Shape;
    size_t Lines;
    size_t Stride; // of the index once the print is Lines long
  } cases[] = {
      {{100, 8, 4}, 20, 4},        // all in memory
      {{100, 8, 4}, 1000, 128},    // the index halved five times
      {{7, 16, 1}, 333, 32},       // a stride of one line to start with
      {{50, 64, 16}, 64 * 16, 16}, // the index just full
  };
  for (const TCase& c : cases) {
    TTempDir files;
    std::string expected;
    {
      TPrintSpool spool(files.Path("OUT.PRN"), c.Shape);
      for (size_t n = 0; n < c.Lines; ++n) {
        expected += SpoolLine(n) + "\r\n";
        // The empty lines come all three ways: alone, as a line, and after a printed line.
        if (n % 3 == 0)
          n % 2 == 0 ? spool.AddEmpty(1) : spool.Add({});
        else if (n % 6 == 5 && n + 1 < c.Lines)
          spool.Add(SpoolLine(n), 1), expected += "\r\n", ++n;
        else
          spool.Add(SpoolLine(n));
      }
      ASSERT_EQ(spool.size(), c.Lines);
      EXPECT_LE(spool.IndexSize(), c.Shape.IndexSize);
      EXPECT_EQ(spool.IndexSize(), (c.Lines + c.Stride - 1) / c.Stride) << c.Lines;
      // Backwards, then forwards: each block of lines is read once per pass.
      for (size_t n = c.Lines; n-- > 0;)
        ASSERT_EQ(spool[n], SpoolLine(n)) << n << " of " << c.Lines;
      for (size_t n = 0; n < c.Lines; ++n)
        ASSERT_EQ(spool[n], SpoolLine(n)) << n << " of " << c.Lines;
      const size_t old = c.Lines > c.Shape.TailLines ? c.Lines - c.Shape.TailLines : 0;
      EXPECT_LE(spool.LinesReadBack(), 2 * (old + 2 * c.Stride)) << c.Lines;
      if (old == 0) {
        EXPECT_EQ(spool.LinesReadBack(), 0u);
      }
      spool.Commit();
      EXPECT_EQ(spool.size(), 0u);
    }
    EXPECT_EQ(files.Read("OUT.PRN"), expected) << c.Lines;
    EXPECT_EQ(Names(files.Root()), std::vector<std::string>{"OUT.PRN"});
  }
}

// A reset, a save elsewhere and the end keep the print as it was, read back from the file.
TEST(PrintSpoolTest, ClearSaveAndCommit) {
  TTempDir files;
  TPrintSpool spool(files.Path("OUT.PRN"), {4, 8, 2});
  for (size_t n = 0; n < 30; ++n)
    spool.Add("OLD");
  spool.Clear();
  EXPECT_EQ(spool.size(), 0u);
  spool.Add(Line("A"), 2);
  spool.AddEmpty(3);
  for (size_t n = 0; n < 10; ++n)
    spool.Add(Line(std::to_string(n)));
  std::string expected = Line("A") + "\r\n\r\n\r\n\r\n\r\n\r\n";
  for (size_t n = 0; n < 10; ++n)
    expected += Line(std::to_string(n)) + "\r\n";
  EXPECT_EQ(spool[0], Line("A"));
  EXPECT_EQ(spool[5], "");
  EXPECT_EQ(spool[6], Line("0"));
  spool.SaveTo(files.Path("COPY.PRN"));
  EXPECT_EQ(files.Read("COPY.PRN"), expected);
  spool.Commit();
  EXPECT_EQ(files.Read("OUT.PRN"), expected);
}

// A print file that is a device, or in a folder that cannot take it: the print is spooled
// elsewhere, and the end writes the device or fails as a save at the end did.
TEST(PrintSpoolTest, PrintFileThatCannotBeSpooledBeside) {
  TTempDir files;
  {
    TPrintSpool spool("/dev/null");
    spool.Add(Line("X"));
    spool.SaveTo(files.Path("COPY.PRN"));
    EXPECT_EQ(files.Read("COPY.PRN"), Line("X") + "\r\n");
    spool.Commit();
  }
  TPrintSpool spool(files.Path("no/such/folder/OUT.PRN"));
  spool.Add(Line("Y"));
  EXPECT_EQ(spool[0], Line("Y"));
  EXPECT_THAT(ErrorOf([&] { spool.Commit(); }), ::testing::HasSubstr("Cannot create file"));
}
