// Assembled decks loaded with the Load key and run on the machine core: the loader must place the
// program text and its word marks exactly, leave the rest of storage alone, clear 1-80 and start
// the program; the programs must then do what their source says.
#include "DeckMachine.h"

#include "asm/Command.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace {

std::vector<std::string> ReadLines(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  return lines;
}

// A program that stresses the loader: fields of one character (a word mark on every position),
// a long constant without word marks, text across the zone boundaries 1000, 4000 and 8000, at the
// top of storage and in the index registers.
std::vector<std::string> StressProgram() {
  std::vector<std::string> s = {"         ORG  87", "         DSA  1234", "         ORG  92",
                                "         DSA  0",  "         ORG  97",   "         DSA  15999",
                                "         ORG  985"};
  for (int i = 0; i < 40; ++i)
    s.push_back("         DCW  @" + std::string(1, "ABC1234XYZ"[i % 10]) + "@");
  s.push_back("         ORG  3950");
  std::string longText;
  for (int i = 0; i < 100; ++i)
    longText += "0123456789 ABCDEFGHIJKLMNOPQRSTUVWXYZ,.-$*/&#@%?!r"[i % 50];
  s.push_back("LONG     DC   @" + longText + "@");
  s.push_back("         DCW  -12345");
  s.push_back("         ORG  7990");
  s.push_back("         DCW  @WORD@");
  s.push_back("START    MCW  LONG,7999+X1");
  s.push_back("         SW   8020,8021");
  s.push_back("         H    START");
  s.push_back("         DCW  @*@");
  s.push_back("         ORG  15990");
  s.push_back("         DC   @0123456789@");
  s.push_back("         END  START");
  return s;
}

} // namespace

using DeckRunTest = DeckTest;

TEST_F(DeckRunTest, LoaderPlacesTextAndWordMarksExactlyAndTouchesNothingElse) {
  TAssembly a = AssembleOk(StressProgram());
  ASSERT_FALSE(a.Failed());
  // The program's own characters are all of the basic set, so every card reads with the default
  // card mapping too.
  std::vector<std::string> deck = BuildDeck(a);
  for (const std::string& card : deck) {
    ASSERT_EQ(card.size(), 80u);
    for (char c : card)
      ASSERT_NE(BasicMinChars.find(c), std::string_view::npos) << card;
  }
  CoreInitCheck = true; // the loader reads nothing it has not written
  Load(deck);
  // Stop at the program's first instruction: the loader's work is done then.
  AddressStop = static_cast<uint16_t>(a.Start);
  Start();
  ASSERT_EQ(State.Get(), StopCondition) << StopMessage.Get();
  EXPECT_EQ(InstrAddr.Get(), a.Start);
  EXPECT_TRUE(Reader.Hopper.empty());
  for (unsigned ad = 1; ad <= 80; ++ad)
    ASSERT_EQ(CellAt(ad), TAsmCell{}) << ad;
  for (unsigned ad = 81; ad <= AsmMaxAddress; ++ad) {
    auto it = a.Text.find(ad);
    ASSERT_EQ(CellAt(ad), it == a.Text.end() ? TAsmCell{} : it->second) << ad;
  }
}

TEST_F(DeckRunTest, HelloPrintsAndHalts) {
  CoreInitCheck = true;
  TAssembly a =
      RunSource({"* Print a greeting and a count.", "         ORG  400",
                 "START    CS   332          ; clear the print area", "         CS",
                 "         MCW  @HELLO, WORLD.@,213", "         W", "         MCW  +00042,COUNT",
                 "         A    +1,COUNT", "         MCW  COUNT,205", "         W",
                 "DONE     H    START", "COUNT    DCW  00000", "         END  START"});
  EXPECT_EQ(State.Get(), ProgramHalt) << StopMessage.Get();
  EXPECT_EQ(InstrAddr.Get(), a.Symbols["DONE"]);
  EXPECT_EQ(IAR.Get(), a.Start); // H START: Start continues at START
  EXPECT_EQ(Printer.Lines, (std::vector<std::string>{"HELLO, WORLD.", "0004C, WORLD."}));
}

TEST_F(DeckRunTest, ProgramReadsTheDataCardsBehindIt) {
  TAssembly a = RunSource(
      {"START    R", "         BCE  DONE,1,*       ; a * in column 1 ends", "         CS   332",
       "         CS", "         MCW  80,280", "         W", "         B    START", "DONE     H",
       "         DCW  @*@          ; the halt ends at a word mark", "         END  START",
       "FIRST DATA CARD", "  SECOND, WITH ; AND @", "*"});
  EXPECT_EQ(State.Get(), ProgramHalt) << StopMessage.Get();
  EXPECT_EQ(InstrAddr.Get(), a.Symbols["DONE"]);
  EXPECT_EQ(Printer.Lines, (std::vector<std::string>{"FIRST DATA CARD", "  SECOND, WITH ; AND @"}));
}

TEST_F(DeckRunTest, IndexRegistersLiteralsBranchesAndSubroutine) {
  TAssembly a = RunSource({
      "* Sum a table of ten numbers through index register 1, print the sum from a subroutine.",
      "         ORG  87",
      "         DSA  0                 ; index register 1",
      "         ORG  500",
      "T1       DCW  01                ; the table: 01 02 ... 10, units of the first at 501",
      "         DCW  02",
      "         DCW  03",
      "         DCW  04",
      "         DCW  05",
      "         DCW  06",
      "         DCW  07",
      "         DCW  08",
      "         DCW  09",
      "         DCW  10",
      "SUM      DCW  0000",
      "COUNT    DCW  00",
      "START    CS   332",
      "         CS",
      "LOOP     A    T1+X1,SUM",
      "         MA   @002@,89          ; next field",
      "         A    +1,COUNT",
      "         C    @10@,COUNT",
      "         BU   LOOP",
      "         C    @0056@,SUM        ; 55 is low against 56",
      "         BL   LOW",
      "         H    *",
      "LOW      C    @0055@,SUM",
      "         BE   SHOW",
      "         H    *",
      "SHOW     B    PRINT",
      "BACK     H",
      "PRINT    SBR  EXIT+3",
      "         MCW  SUM,204",
      "         MCW  @DONE@,209",
      "         W",
      "EXIT     B    0                 ; the return address goes here",
      "         END  START",
  });
  EXPECT_EQ(State.Get(), ProgramHalt) << StopMessage.Get();
  EXPECT_EQ(InstrAddr.Get(), a.Symbols["BACK"]);
  EXPECT_EQ(Printer.Lines, (std::vector<std::string>{"0055 DONE"}));
  EXPECT_EQ(CoreGetAddress(89), 20u);
}

TEST_F(DeckRunTest, ExampleProgramRuns) {
  std::vector<std::string> source =
      ReadLines(std::filesystem::path(TAVRO_SOURCE_DIR) / "asm" / "examples" / "hello.s");
  ASSERT_FALSE(source.empty());
  RunSource(source);
  EXPECT_EQ(State.Get(), ProgramHalt) << StopMessage.Get();
  EXPECT_EQ(Printer.Lines,
            (std::vector<std::string>{"HELLO, WORLD.", "01", "02", "03", "04", "05"}));
}

TEST_F(DeckRunTest, CommandWritesDeckAndListingOrFailsWithoutDeck) {
  auto dir =
      std::filesystem::temp_directory_path() / ("tavro-asm-test-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  auto write = [&](const char* name, const std::string& text) {
    std::ofstream(dir / name) << text;
    return (dir / name).string();
  };
  std::string good =
      write("good.s", "START    H    START\n         DCW  @*@\n         END  START\nDATA\n");
  std::string bad = write("bad.s", "START    B    NOWHERE\n         END  START\n");
  std::ostringstream err;

  EXPECT_EQ(AssemblerCommand({good, "-l", (dir / "good.lst").string()}, err), 0) << err.str();
  std::vector<std::string> deck = ReadLines(dir / "good.CRD");
  ASSERT_EQ(deck.size(), 4u); // bootstrap, one text card, last card, the data card
  EXPECT_EQ(deck.back(), "DATA");
  EXPECT_FALSE(ReadLines(dir / "good.lst").empty());

  err.str("");
  EXPECT_EQ(AssemblerCommand(
                {bad, "-o", (dir / "bad.CRD").string(), "-l", (dir / "bad.lst").string()}, err),
            1);
  EXPECT_NE(err.str().find("bad.s:1: error: undefined label: NOWHERE"), std::string::npos)
      << err.str();
  EXPECT_FALSE(std::filesystem::exists(dir / "bad.CRD"));
  std::vector<std::string> listing = ReadLines(dir / "bad.lst");
  EXPECT_TRUE(std::any_of(listing.begin(), listing.end(), [](const std::string& l) {
    return l.find("ERROR line 1: undefined label: NOWHERE") != std::string::npos;
  }));

  EXPECT_EQ(AssemblerCommand({}, err), 2);
  EXPECT_EQ(AssemblerCommand({(dir / "missing.s").string()}, err), 1);
  std::filesystem::remove_all(dir);
}
