// The 1403 printer: forming lines, word-mark print, the mapping string, carriage control, the
// line count, saving, failures and the instruction path.
#include "unitrecord/Printer.h"

#include "charsets/CharMap.h"
#include "support/MachineFixture.h"
#include "unitrecord/CardReadPunch.h"
#include "unitrecord/Support.h"

namespace {
std::string Blanks(size_t n) {
  return std::string(n, ' ');
}
std::string Line(const std::string& text) {
  return text + Blanks(132 - text.size());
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

TEST_F(PrinterTest, OutputFileAtProgramEnd) {
  Put(201, "END");
  Request(PrinterPrint);
  std::filesystem::path old = std::filesystem::current_path();
  std::filesystem::current_path(Files.Root());
  Files.Write("TAVRO.PRN", "old contents that are longer");
  Printer.WriteOutputFile();
  std::filesystem::current_path(old);
  EXPECT_EQ(Files.Read("TAVRO.PRN"), Line("END") + "\r\n");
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
