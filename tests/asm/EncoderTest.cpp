// The assembler's encoding, checked against the machine's own decoding: instructions are fetched
// by Fetch, address fields decoded by ComposeAddress, so a wrong zone or length shows as the
// machine sees it.
#include "DeckMachine.h"

#include <algorithm>

namespace {

std::vector<TAsmCell> CodeOf(const TAssembly& a, unsigned line) {
  for (const TAsmLine& l : a.Lines)
    if (l.Number == line) return l.Code;
  return {};
}

std::string MessagesText(const TAssembly& a) {
  std::string text;
  for (const TAsmMessage& m : a.Messages)
    text += std::to_string(m.Line) + (m.Warning ? ": warning: " : ": error: ") + m.Text + "\n";
  return text;
}

// Index registers as the tests set them: X1 100, X2 2000, X3 7.
void SetIndexRegisters() {
  CorePutAddress(89, 100);
  CorePutAddress(94, 2000);
  CorePutAddress(99, 7);
}

} // namespace

using EncoderTest = DeckTest;

TEST_F(EncoderTest, EveryAddressAndIndexTagDecodesAsWritten) {
  SetIndexRegisters();
  const unsigned reg[4] = {0, 100, 2000, 7};
  for (unsigned index = 0; index < 4; ++index)
    for (unsigned value = 0; value <= AsmMaxAddress; ++value) {
      auto c = EncodeAddress(value, index);
      ASSERT_EQ(ComposeAddress(TAddressKind::B, c[0], c[1], c[2]), value + reg[index])
          << value << " index " << index;
    }
}

struct TFormCase {
  const char* Statement;
  unsigned Length;
  char Op;
  int A = -1;                 // expected AAR, -1: not checked
  int B = -1;                 // expected BAR
  int D = -1;                 // expected d-character (host character)
  const char* Unit = nullptr; // unit type and number of a unit address
};

// Each statement assembled at 1000 (HERE) beside FIELD (units 509) and LIMIT (12000), then fetched.
const TFormCase FormCases[] = {
    {"R", 1, '1'},
    {"R 500", 4, '1', 500, 500},
    {"W o", 2, '2', -1, -1, 'o'},
    {"WRP 2000", 4, '7', 2000},
    {"SRF", 1, '8'},
    {"SPF", 1, '9'},
    {"MCW FIELD,FIELD-5", 7, 'M', 509, 504},
    {"LCA 15999,4000", 7, 'L', 15999, 4000},
    {"MCW", 1, 'M'},
    {"MZ 1,2", 7, 'Y', 1, 2},
    {"MN 3,4", 7, 'D', 3, 4},
    {"MCS 5,6", 7, 'Z', 5, 6},
    {"MCE 7,8", 7, 'E', 7, 8},
    {"SW 200,300", 7, ',', 200, 300},
    {"CW 200", 4, 'o', 200, 200},
    {"CS 299", 4, '/', 299, 299},
    {"CS HERE,80", 7, '/', 1000, 80},
    {"MA FIELD,3999", 7, '#', 509, 3999},
    {"S FIELD", 4, 'S', 509, 509},
    {"ZA 1,2", 7, '?', 1, 2},
    {"ZS 1,2", 7, '!', 1, 2},
    {"A 1,2", 7, 'A', 1, 2},
    {"C 1,2", 7, 'C', 1, 2},
    {"B 500", 4, 'B', 500, 500},
    {"BE 500", 5, 'B', 500, 500, 'S'},
    {"BU 500", 5, 'B', 500, -1, '/'},
    {"BH 500", 5, 'B', 500, -1, 'U'},
    {"BL 500", 5, 'B', 500, -1, 'T'},
    {"BAV 500", 5, 'B', 500, -1, 'Z'},
    {"BC9 500", 5, 'B', 500, -1, '9'},
    {"BCV 500", 5, 'B', 500, -1, '@'},
    {"BEF 500", 5, 'B', 500, -1, 'K'},
    {"BER 500", 5, 'B', 500, -1, 'L'},
    {"BSS 500,G", 5, 'B', 500, -1, 'G'},
    {"BIN 500,T", 5, 'B', 500, -1, 'T'},
    {"BCE 500,FIELD,@ @", 8, 'B', 500, 509, ' '},
    {"BCE 500,FIELD,*", 8, 'B', 500, 509, '*'},
    {"BWZ 500,FIELD,2", 8, 'V', 500, 509, '2'},
    {"SS 4", 2, 'K', -1, -1, '4'},
    {"SS 500,8", 5, 'K', 500, -1, '8'},
    {"CC 1", 2, 'F', -1, -1, '1'},
    {"CC 500,S", 5, 'F', 500, -1, 'S'},
    {"H", 1, '.'},
    {"H 777", 4, '.', 777, 777},
    {"NOP", 1, 'N'},
    {"NOP 1,2,X", 8, 'N', 1, 2, 'X'},
    {"SAR 700", 4, 'Q', 700},
    {"SBR 700,800", 7, 'H', 700, 800},
    {"MCW 1234+X1,4321+X3", 7, 'M', 1334, 4328},
    {"MCW LIMIT,FIELD+X2", 7, 'M', 12000, 2509},
    {"B +X1", 4, 'B', 100},
    {"MCW *,*+7", 7, 'M', 1000, 1007},
    {"MCW   FIELD ,  FIELD - 9", 7, 'M', 509, 500},
    {"mcw 1,2", 7, 'M', 1, 2},
    {"MCW %U1,600,R", 8, 'M', -1, 600, 'R', "U1"},
    {"LCA %B2,600,W", 8, 'L', -1, 600, 'W', "B2"},
    {"U %U3,M", 5, 'U', -1, -1, 'M', "U3"},
    {"RT 1,FIELD", 8, 'M', -1, 509, 'R', "U1"},
    {"RTW 2,600", 8, 'L', -1, 600, 'R', "U2"},
    {"WT 3,600", 8, 'M', -1, 600, 'W', "U3"},
    {"WTW 6,FIELD+1", 8, 'L', -1, 510, 'W', "U6"},
    {"RWD 4", 5, 'U', -1, -1, 'R', "U4"},
    {"RUN 5", 5, 'U', -1, -1, 'U', "U5"},
    {"WTM 1", 5, 'U', -1, -1, 'M', "U1"},
};

TEST_F(EncoderTest, InstructionFormsFetchAsIntended) {
  for (const TFormCase& c : FormCases) {
    SCOPED_TRACE(c.Statement);
    TAssembly a = AssembleOk({"         ORG  500", "FIELD    DCW  #10", "LIMIT    EQU  12000",
                              "         ORG  1000", std::string("HERE     ") + c.Statement,
                              "         DCW  @*@", "         END  HERE"});
    if (a.Failed()) continue;
    CoreClear();
    for (const auto& [address, cell] : a.Text)
      CoreWriteBoth(address, cell.WM, cell.Code);
    SetIndexRegisters();
    AAR = 1;
    BAR = 1;
    IAR = 1000;
    Fetch();
    EXPECT_EQ(InstrLength.Get(), c.Length);
    EXPECT_EQ(BcdToAscii(OpCode), c.Op);
    if (c.A >= 0) {
      EXPECT_EQ(AAR.Get(), c.A);
    }
    if (c.B >= 0) {
      EXPECT_EQ(BAR.Get(), c.B);
    }
    if (c.D >= 0) {
      EXPECT_EQ(BcdToAscii(DChar), c.D);
    }
    EXPECT_EQ(IOAddress.Get(), c.Unit != nullptr);
    if (c.Unit != nullptr) {
      EXPECT_EQ(BcdToAscii(IOUnitType), c.Unit[0]);
      EXPECT_EQ(BcdToAscii(IOUnitNumber), c.Unit[1]);
    }
  }
}

TEST_F(EncoderTest, ConstantsAndTheirLabels) {
  struct TCase {
    const char* Statement;
    const char* Stored; // "^" marks a word mark
  } cases[] = {
      {"DCW @HELLO, WORLD.@", "^HELLO, WORLD."},
      {"DC @AB@", "AB"},
      {"DCW @;,@", "^;,"},
      {"DCW +00000", "^0000?"},
      {"DCW -45", "^4N"},
      {"DC -0", "!"},
      {"DCW +1", "^A"},
      {"DCW 123", "^123"},
      {"DCW #3", "^   "},
      {"DSA 1234", "^S34"},
      {"DSA 15999+X2", "^IRI"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Statement);
    TAssembly a = AssembleOk({"         ORG  600", std::string("K        ") + c.Statement,
                              "         B    K", "         END"});
    EXPECT_EQ(ShowCells(CodeOf(a, 2)), c.Stored);
    // The label names the rightmost position.
    unsigned length = static_cast<unsigned>(CodeOf(a, 2).size());
    EXPECT_EQ(a.Symbols["K"], 600 + length - 1);
  }
  TAssembly reserve = AssembleOk({"         ORG  600", "BUF      DS   20", "AREA     DS   #5",
                                  "NEXT     B    NEXT", "         END"});
  EXPECT_EQ(reserve.Symbols["BUF"], 619u);
  EXPECT_EQ(reserve.Symbols["AREA"], 624u);
  EXPECT_EQ(reserve.Symbols["NEXT"], 625u); // an instruction's label names its op code
  EXPECT_EQ(reserve.Text.count(600), 0u);   // DS places nothing
}

TEST_F(EncoderTest, LiteralsArePooledOnceAtEnd) {
  TAssembly a =
      AssembleOk({"         ORG  700", "START    MCW  @TOTAL@,250", "         MCW  @TOTAL@,260",
                  "         A    +1,COUNT", "         S    +1,COUNT", "         A    -1,COUNT",
                  "         H", "COUNT    DCW  00", "         END  START"});
  // The pool starts where END stands: after COUNT (units 737).
  std::vector<std::string> pool;
  for (const TAsmLine& l : a.Lines)
    if (l.Number == 0) pool.push_back(FormatAddress(l.Location) + " " + ShowCells(l.Code));
  EXPECT_EQ(pool, (std::vector<std::string>{"00738 ^TOTAL", "00743 ^A", "00744 ^J"}));
  // Operands address the literal's units position, as a field is addressed.
  auto aOperand = [&](unsigned line) {
    auto code = CodeOf(a, line);
    return ComposeAddress(TAddressKind::B, code[1].Code, code[2].Code, code[3].Code);
  };
  EXPECT_EQ(aOperand(2), 742);
  EXPECT_EQ(aOperand(3), 742);
  EXPECT_EQ(aOperand(4), 743);
  EXPECT_EQ(aOperand(5), 743);
  EXPECT_EQ(aOperand(6), 744);
}

TEST_F(EncoderTest, ForwardReferencesAndEquates) {
  TAssembly a = AssembleOk({"TOP      EQU  LAST+1", "SIZE     EQU  10", "         ORG  1000",
                            "START    B    LATER", "LAST     DS   SIZE", "         ORG  TOP",
                            "LATER    H    START", "         DCW  @*@", "         END  START"});
  EXPECT_EQ(a.Symbols["LAST"], 1013u);
  EXPECT_EQ(a.Symbols["TOP"], 1014u);
  EXPECT_EQ(a.Symbols["LATER"], 1014u);
  EXPECT_EQ(ShowCells(CodeOf(a, 4)), "^B" + Addr(1014));
  EXPECT_EQ(a.Start, 1000u);
}

// Each EQU names the next, defined further down: every link waits for the one after it.
TEST_F(EncoderTest, LongEquateChainsResolve) {
  constexpr int Links = 20000;
  std::vector<std::string> source;
  for (int i = 0; i < Links; ++i)
    source.push_back("E" + std::to_string(i) + "      EQU  E" + std::to_string(i + 1) +
                     (i % 2 == 0 ? "+1" : "-1"));
  source.push_back("E" + std::to_string(Links) + "      EQU  BASE");
  // The same chain written backwards: each link refers to the one before it.
  source.push_back("B0       EQU  BASE+2");
  for (int i = 1; i <= Links; ++i)
    source.push_back("B" + std::to_string(i) + "      EQU  B" + std::to_string(i - 1) +
                     (i % 2 == 0 ? "+1" : "-1"));
  source.insert(source.end(), {"LENGTH   EQU  E0-BASE+5", "         ORG  2000", "BASE     DS   10",
                               "BUFFER   DS   LENGTH", "START    H    START", "         DCW  @*@",
                               "         END  START"});
  TAssembly a = AssembleOk(source);
  const unsigned base = 2009;
  EXPECT_EQ(a.Symbols["BASE"], base);
  EXPECT_EQ(a.Symbols["BUFFER"], base + 5) << "a DS sized by the end of the chain";
  for (int i = Links; i >= 0; --i)
    ASSERT_EQ(a.Symbols["E" + std::to_string(i)], base - (Links - i) % 2) << i;
  for (int i = 0; i <= Links; ++i)
    ASSERT_EQ(a.Symbols["B" + std::to_string(i)], base + 2 - i % 2) << i;
}

struct TErrorCase {
  std::vector<std::string> Source;
  unsigned Line;
  const char* Message; // the start of the message
};

const TErrorCase ErrorCases[] = {
    {{"         B    NOWHERE", "         END"}, 1, "undefined label: NOWHERE"},
    {{"A        DCW  1", "A        DCW  2", "         H", "         END"}, 2, "duplicate label: A"},
    {{"         MVC  1,2", "         END"}, 1, "unknown mnemonic: MVC"},
    {{"         MCW  1,2,3,4", "         END"}, 1, "bad operand"},
    {{"         MCW  12X,5", "         END"}, 1, "bad operand"},
    {{"         MCW  X1,5", "         END"}, 1, "bad operand"},
    {{"         B    500,600", "         END"}, 1, "bad operand"},
    {{"         SS   3", "         END"}, 1, "bad operand"},
    {{"         BSS  500,H", "         END"}, 1, "bad operand"},
    {{"         MCW  %U1,500", "         END"}, 1, "bad operand"},
    {{"         A    %U1,500", "         END"}, 1, "bad operand"},
    {{"         U    500,R", "         END"}, 1, "bad operand"},
    {{"         RT   7,500", "         END"}, 1, "bad operand: tape unit 7"},
    {{"         RT   1", "         END"}, 1, "bad operand: RT needs a tape unit and an address"},
    {{"         RWD  1,500", "         END"}, 1, "bad operand: RWD needs a tape unit"},
    {{"         WTM  %U1", "         END"}, 1, "bad operand: tape unit %U1"},
    {{"         DCW  @@", "         END"}, 1, "bad operand"},
    {{"         DCW  @a@", "         END"}, 1, "bad operand"},
    {{"         DCW  12A", "         END"}, 1, "bad operand"},
    {{"1ABC     DCW  1", "         END"}, 1, "bad label"},
    {{"         B    16000", "         END"}, 1, "address out of range"},
    {{"F        DCW  1", "         B    F-600", "         END"}, 2, "address out of range"},
    {{"         ORG  15999", "         DCW  12", "         END"}, 2, "address out of range"},
    {{"         ORG  50", "         DCW  1", "         END"}, 2, "address out of range"},
    {{"         H"}, 1, "missing END"},
    {{"         DCW  1", "         END"}, 2, "bad operand: END needs a start address"},
    {{"         H", "         END  80"}, 2, "address out of range"},
    {{"A        EQU  B", "B        EQU  A", "         H", "         END"}, 1, "undefined label"},
};

TEST_F(EncoderTest, ErrorsNameTheirLine) {
  for (const TErrorCase& c : ErrorCases) {
    SCOPED_TRACE(c.Source[0]);
    TAssembly a = Assemble(c.Source);
    EXPECT_TRUE(a.Failed());
    bool found = std::any_of(a.Messages.begin(), a.Messages.end(), [&](const TAsmMessage& m) {
      return !m.Warning && m.Line == c.Line && m.Text.rfind(c.Message, 0) == 0;
    });
    EXPECT_TRUE(found) << MessagesText(a);
  }
}

TEST_F(EncoderTest, WarningsDoNotFailTheAssembly) {
  // The machine would read the constant's characters as part of the halt. The branch at the end
  // is not warned: a four-character B ends before a blank.
  TAssembly a =
      Assemble({"START    H", "         DC   @XY@", "         B    START", "         END"});
  EXPECT_FALSE(a.Failed());
  ASSERT_EQ(a.Messages.size(), 1u) << MessagesText(a);
  EXPECT_EQ(a.Messages[0].Line, 1u);
  EXPECT_TRUE(a.Messages[0].Warning);
  EXPECT_EQ(a.Messages[0].Text.rfind("no word mark follows", 0), 0u);

  // Text placed twice: the later statement wins and is warned.
  TAssembly b = Assemble({"         ORG  500", "START    B    START", "         ORG  502",
                          "         DCW  @XY@", "         END  START"});
  EXPECT_FALSE(b.Failed());
  ASSERT_EQ(b.Messages.size(), 1u) << MessagesText(b);
  EXPECT_EQ(b.Messages[0].Line, 4u);
  EXPECT_EQ(b.Messages[0].Text, "overlaps the text of line 2 at 00502");
  EXPECT_EQ(ShowCells({b.Text.at(500), b.Text.at(501), b.Text.at(502), b.Text.at(503)}), "^B5^XY");
}

TEST_F(EncoderTest, ListingShowsLocationCodeSourceAndErrors) {
  TAssembly a = Assemble({"* a comment", "         ORG  400", "START    MCW  @AB@,COUNT ; move",
                          "         B    NOWHERE", "COUNT    DCW  00", "         END  START"});
  std::vector<std::string> listing = FormatListing(a);
  auto has = [&](const std::string& text) {
    return std::any_of(listing.begin(), listing.end(),
                       [&](const std::string& l) { return l.find(text) != std::string::npos; });
  };
  EXPECT_TRUE(has("    3  00400  ^M 414 412"));
  EXPECT_TRUE(has("START    MCW  @AB@,COUNT ; move"));
  EXPECT_TRUE(has("    5  00411  ^00"));
  EXPECT_TRUE(has("00413  ^AB") && has("literal @AB@"));
  EXPECT_TRUE(has("***** ERROR line 4: undefined label: NOWHERE"));
  EXPECT_TRUE(has("  COUNT       00412"));
}
