#include "support/MachineFixture.h"

#include <random>
#include <string>

using FetchTest = MachineTest;

namespace {
struct FetchCase {
  const char* name;
  std::string
      text; // instruction at 1000, followed by a word-marked character unless it ends itself
  unsigned length;
  unsigned aar, bar; // registers preset to 111 and 222 before the fetch
  char dchar;        // 0: not checked
  unsigned iar;
};
} // namespace

TEST_F(FetchTest, DecodesEveryLengthAndChainsShortForms) {
  const FetchCase cases[] = {
      {"MCW 7", "^M" + Addr(100) + Addr(200) + "^.", 7, 100, 200, 0, 1007},
      {"MCW 4 keeps BAR", "^M" + Addr(100) + "^.", 4, 100, 222, 0, 1004},
      {"LCA 4 keeps BAR", "^L" + Addr(100) + "^.", 4, 100, 222, 0, 1004},
      {"SBR 4 keeps BAR", "^H" + Addr(100) + "^.", 4, 100, 222, 0, 1004},
      {"A 4 sets both", "^A" + Addr(100) + "^.", 4, 100, 100, 0, 1004},
      {"length 1 chains", "^A^.", 1, 111, 222, 0, 1001},
      {"length 2 chains", "^Wo^.", 2, 111, 222, 'o', 1002},
      {"length 5 d-char", "^B" + Addr(500) + "S^.", 5, 500, 500, 'S', 1005},
      {"B and blank is 4", "^B" + Addr(500) + " ^.", 4, 500, 500, 0, 1004},
      {"length 8", "^B" + Addr(500) + Addr(300) + "X^.", 8, 500, 300, 'X', 1008},
      {"ten characters", "^N" + Addr(1) + Addr(2) + "XYZ^.", 8, 1, 2, 'Z', 1010},
      {"CS ends at 7", "^/" + Addr(200) + Addr(399) + "X", 7, 200, 399, 0, 1007},
      {"SW ends at 7", "^," + Addr(200) + Addr(399) + "^X", 7, 200, 399, 0, 1007},
      {"SAR takes AAR", "^Q" + Addr(300) + "^.", 4, 300, 111, 0, 1004},
  };
  for (const auto& c : cases) {
    CoreClear();
    Put(1000, c.text);
    AAR = 111;
    BAR = 222;
    IAR = 1000;
    Fetch();
    EXPECT_EQ(InstrAddr.Get(), 1000) << c.name;
    EXPECT_EQ(InstrLength.Get(), c.length) << c.name;
    EXPECT_EQ(AAR.Get(), c.aar) << c.name;
    EXPECT_EQ(BAR.Get(), c.bar) << c.name;
    EXPECT_EQ(IAR.Get(), c.iar) << c.name;
    if (c.dchar) {
      EXPECT_EQ(DChar.Get(), AsciiToBcdOf(c.dchar)) << c.name;
    }
    EXPECT_FALSE(IOAddress.Get()) << c.name;
  }
}

TEST_F(FetchTest, IndexRegistersAddByTensZone) {
  Put(87, Addr(250));
  Put(92, Addr(3000));
  Put(97, Addr(12000));
  for (auto [index, added] : {std::pair{1u, 250u}, {2u, 3000u}, {3u, 12000u}}) {
    Put(1000, "^M" + Addr(100, index) + Addr(205, index) + "^.");
    IAR = 1000;
    Fetch();
    EXPECT_EQ(AAR.Get(), 100 + added) << index;
    EXPECT_EQ(BAR.Get(), 205 + added) << index;
  }
}

TEST_F(FetchTest, IndexedAddressBeyondStorageFailsAtFirstUse) {
  CoreSize = 4000;
  Put(87, Addr(3900));
  Put(1000, "^M" + Addr(200, 1) + "^.");
  IAR = 1000;
  Fetch();
  EXPECT_EQ(AAR.Get(), 4100);
  EXPECT_THROW(CoreRead(AAR), EProcessCheck);
}

TEST_F(FetchTest, UnitAddress) {
  Put(1000, "^M%U1" + Addr(100) + "R^.");
  AAR = 5;
  IAR = 1000;
  Fetch();
  EXPECT_TRUE(IOAddress.Get());
  EXPECT_EQ(IOUnitType.Get(), AsciiToBcdOf('U'));
  EXPECT_EQ(IOUnitNumber.Get(), 1);
  EXPECT_EQ(AAR.Get(), 0);
  EXPECT_EQ(BAR.Get(), 100);
  EXPECT_EQ(DChar.Get(), AsciiToBcdOf('R'));
  EXPECT_EQ(InstrLength.Get(), 8);
  // A % in the B-address is not special.
  Put(1000, "^M" + Addr(100) + "%U1^.");
  IAR = 1000;
  try {
    Fetch();
    FAIL() << "no failure";
  } catch (const EProcessCheck& e) {
    EXPECT_STREQ(e.what(), "Bad Address character: $1C used at ");
  }
}

TEST_F(FetchTest, Failures) {
  struct Case {
    std::string text;
    std::string message;
    unsigned address; // carried by the exception
    unsigned iar;     // where IAR stands afterwards
  } cases[] = {
      {"M" + Addr(100) + "^.", "Missing WordMark at ", 1000, 1001},
      {"^M10^0", "Unexpected WordMark at ", 1003, 1004},
      {"^M" + Addr(100) + "20^0", "Unexpected WordMark at ", 1006, 1007},
      {"^M#00^.", "Bad Address character: $0B used at ", 1000, 1004},
      {"^M0/0^.", "Bad address (00#) read from 89 by ", 1000, 1004}, // tens zone: index 1
      {"^M00#^.", "Bad Address character: $0B used at ", 1000, 1004},
  };
  // Index register 1 holds a bad character for the case that selects it.
  for (const auto& c : cases) {
    CoreClear();
    Put(87, "00#");
    Put(1000, c.text);
    IAR = 1000;
    try {
      Fetch();
      ADD_FAILURE() << c.text << ": no failure";
    } catch (const EProcessCheck& e) {
      EXPECT_EQ(e.Message(), c.message) << c.text;
      EXPECT_EQ(e.Address, c.address) << c.text;
      EXPECT_EQ(IAR.Get(), c.iar) << c.text;
    }
  }
}

TEST_F(FetchTest, CSLengthSevenLeavesNextFetchWithoutWordMark) {
  Put(1000, "^/" + Addr(200) + Addr(399) + "X");
  IAR = 1000;
  Fetch();
  EXPECT_EQ(IAR.Get(), 1007);
  try {
    Fetch();
    FAIL() << "no failure";
  } catch (const EProcessCheck& e) {
    EXPECT_EQ(e.Message(), "Missing WordMark at ");
    EXPECT_EQ(e.Address, 1007);
  }
}

TEST_F(FetchTest, InvalidOpcodeMessageAndTrace) {
  TraceInstructions = true;
  Put(1000, "^X^.");
  IAR = 1000;
  Fetch();
  TraceDecode();
  ASSERT_EQ(Trace.Lines().size(), 1u);
  EXPECT_EQ(Trace.Lines()[0], "I01000 X 1 Invalid Opcode: \"X\" ($17) at ");
  try {
    ExecuteInstruction();
    FAIL() << "no failure";
  } catch (const EProcessCheck& e) {
    EXPECT_EQ(e.Message(), "Invalid Opcode: \"X\" ($17) at ");
    EXPECT_EQ(e.Address, 1000);
  }
}

TEST_F(FetchTest, RegisterTraceLineFollowsTheInstruction) {
  TraceInstructions = true;
  TraceRegisters = true;
  Put(1000, "^8^.");
  Step(1000);
  ASSERT_EQ(Trace.Lines().size(), 2u);
  EXPECT_EQ(Trace.Lines()[0], "I01000 8 1 SRF Start Read Feed");
  EXPECT_EQ(Trace.Lines()[1], "R          AAReg=00000  BAReg=00000  IAReg=01001");
}

TEST_F(FetchTest, NothingIsTracedWhileInstructionsIsOff) {
  TraceRegisters = true;
  TraceDetails = true;
  Put(1000, "^8^.");
  Step(1000);
  EXPECT_TRUE(Trace.Lines().empty());
}

// The processor keeps decoded instructions; a store into any position an instruction was decoded
// from, including the word mark that ended it, must be seen by its next fetch.
TEST_F(FetchTest, RefetchSeesStoresIntoTheInstruction) {
  auto fetchAt = [](unsigned address) {
    IAR = static_cast<uint16_t>(address);
    Fetch();
  };
  Put(1000, "^M" + Addr(100) + Addr(200) + "^.");
  fetchAt(1000);
  fetchAt(1000);
  EXPECT_EQ(AAR.Get(), 100);

  CorePutAddress(1003, 345); // as SBR or MA would
  fetchAt(1000);
  EXPECT_EQ(AAR.Get(), 345);

  CoreWrite(1006, AsciiToBcdOf('9')); // the B-address's units
  fetchAt(1000);
  EXPECT_EQ(BAR.Get(), 209);

  CoreWriteWM(1007, false); // the next op code loses its word mark: the instruction grows
  Put(1008, "^.");
  fetchAt(1000);
  EXPECT_EQ(InstrLength.Get(), 8);
  EXPECT_EQ(DChar.Get(), AsciiToBcdOf('.'));

  CoreWriteBoth(1000, true, AsciiToBcdOf('L')); // a new op code
  fetchAt(1000);
  EXPECT_EQ(OpCode.Get(), AsciiToBcdOf('L'));

  CoreClear();
  EXPECT_THROW(fetchAt(1000), EProcessCheck);
}

// An unconditional branch of four characters keeps its decode when its address is stored into
// (a subroutine's exit branch, set by SBR on every call) and reads the address as it is now;
// anything else in those cells sends it back to the fetch.
TEST_F(FetchTest, CachedBranchReadsItsAddressAsItIsNow) {
  Put(87, "^" + Addr(50));
  Put(1000, "^B" + Addr(300) + "^.");
  IAR = 1000;
  Fetch();
  ASSERT_TRUE(ApplyCachedDecode(1000));
  EXPECT_EQ(AAR.Get(), 300);

  CorePutAddress(1003, 1234); // as SBR does
  ASSERT_TRUE(ApplyCachedDecode(1000));
  EXPECT_EQ(AAR.Get(), 1234);
  EXPECT_EQ(BAR.Get(), 1234);
  EXPECT_EQ(DChar.Get(), CoreRead(1001));
  EXPECT_EQ(IAR.Get(), 1004);

  struct TCase {
    const char* Name;
    std::string Address; // the three cells after the op code
    unsigned Length, A;
  };
  const TCase cases[] = {
      {"an index register", Addr(300, 1), 4, 350},
      {"a word mark on the tens", Addr(300).substr(0, 1) + "^" + Addr(300).substr(1), 2, 1234}};
  for (const TCase& c : cases) {
    Put(1000, "^B" + Addr(300) + "^.");
    IAR = 1000;
    Fetch();
    ASSERT_TRUE(ApplyCachedDecode(1000)) << c.Name;
    AAR = 1234;
    Put(1001, c.Address);
    EXPECT_FALSE(ApplyCachedDecode(1000)) << c.Name;
    IAR = 1000;
    Fetch();
    EXPECT_EQ(InstrLength.Get(), c.Length) << c.Name;
    EXPECT_EQ(AAR.Get(), c.A) << c.Name;
  }
}

TEST_F(FetchTest, CachedDecodeDoesNotHideWatchedReads) {
  Put(1000, "^M" + Addr(100) + Addr(200) + "^.");
  IAR = 1000;
  Fetch();
  CoreReadStop = 1002;
  State = Running;
  IAR = 1000;
  Fetch();
  EXPECT_EQ(State.Get(), SingleStep);
  CoreReadStop = 0;
  CoreInitCheck = true;
  CoreClear();
  Put(1000, "^M" + Addr(100) + Addr(200));
  IAR = 1000;
  EXPECT_THROW(Fetch(), EProcessCheck); // 1007 was never written
}

TEST_F(FetchTest, CachedIndexedDecodeAddsTheRegisterAsItIsNow) {
  auto fetchAt1000 = [] {
    IAR = 1000;
    Fetch();
  };
  Put(87, "000");
  Put(92, "000");
  Put(1000, "^M" + Addr(100, 1) + Addr(200, 2) + "^.");
  fetchAt1000();
  fetchAt1000(); // cached from here on
  EXPECT_EQ(AAR.Get(), 100);
  EXPECT_EQ(BAR.Get(), 200);

  Put(87, Addr(2105));
  Put(92, Addr(4015));
  fetchAt1000();
  EXPECT_EQ(AAR.Get(), 2205);
  EXPECT_EQ(BAR.Get(), 4215);

  // A 4-character form takes its B register from the indexed A-address.
  Put(1000, "^A" + Addr(100, 1) + "^.");
  fetchAt1000();
  fetchAt1000();
  EXPECT_EQ(BAR.Get(), 2205);

  // A register that holds no address fails as an undecoded fetch does.
  Put(87, "0#5");
  uint16_t at = 0;
  EXPECT_EQ(FailureOf(fetchAt1000, &at), "Bad address (0#5) read from 89 by ");
  EXPECT_EQ(at, 1000);
  EXPECT_EQ(IAR.Get(), 1004);
}

// The run loop's fast path sets the registers from a cached decode by its op code and length alone:
// for every op code and every form it must set what a fetch sets.
TEST_F(FetchTest, CachedDecodeSetsWhatTheFetchSets) {
  struct TRegs {
    unsigned I, A, B, D, Length, Op, At;
    bool operator==(const TRegs&) const = default;
  };
  auto regs = [] { return TRegs{IAR, AAR, BAR, DChar, InstrLength, OpCode, InstrAddr}; };
  auto preset = [] {
    AAR = 111;
    BAR = 222;
    DChar = 5;
    InstrLength = 3;
    OpCode = 7;
    InstrAddr = 9;
  };
  // The instruction's characters after the op code; the blank after "B 500" ends it at 4.
  const std::string tails[] = {"", "X", Addr(300), Addr(300) + "Y", Addr(300) + Addr(400),
                               Addr(300) + Addr(400) + "Z", Addr(300) + Addr(400) + "XYZ",
                               Addr(500) + " ",
                               // addresses through the index registers
                               Addr(300, 1), Addr(300, 2) + "Y", Addr(300, 3) + Addr(400),
                               Addr(300) + Addr(400, 1) + "Z", Addr(300, 2) + Addr(400, 3)};
  unsigned cached = 0;
  for (uint8_t op = 1; op < 64; ++op) {
    if (op == 28) continue; // % is no op code but an address character
    for (const std::string& tail : tails) {
      CoreClear();
      Put(87, "^" + Addr(1111));
      Put(92, "^" + Addr(2222));
      Put(97, "^" + Addr(3333));
      PutStorage(1000, "^N" + tail + "^.");
      CoreWrite(1000, op);
      preset();
      IAR = 1000;
      Fetch();
      const TRegs fetched = regs();
      preset();
      IAR = 1000;
      Fetch(); // the decode is cached from here on
      preset();
      IAR = 4321;
      if (!ApplyCachedDecode(1000)) continue; // e.g. CS and SW of 8 characters: not cached
      ++cached;
      EXPECT_EQ(regs(), fetched) << "op " << BcdToAscii(op) << " with " << tail.size() << " more";
    }
  }
  EXPECT_GT(cached, 700u);
}

// A fetch that decodes an instruction from its cells at once (no read watched) against the fetch
// character by character (a read stop set on an unused position): random instructions, mostly
// well formed, must give the same registers, the same failure and the same cached decode.
TEST_F(FetchTest, FastFetchMatchesTheCharacterByCharacterFetch) {
  std::mt19937 rng(1401);
  auto below = [&rng](unsigned n) { return static_cast<unsigned>(rng() % n); };
  // Mostly digits; now and then a zone (thousands, index register or unit address), a blank, or
  // any code.
  auto character = [&]() -> uint8_t {
    const unsigned r = below(20);
    if (r == 0) return static_cast<uint8_t>(below(64));
    if (r == 1) return 0;
    if (r == 2) return 28; // %
    const uint8_t digit = static_cast<uint8_t>(1 + below(10));
    return r < 5 ? static_cast<uint8_t>(digit | below(4) << 4) : digit;
  };
  const uint8_t ops[] = {49, 50, 51, 36, 35, 40, 56, 17, 27, 53, 2, 25};
  struct TOutcome {
    unsigned I, A, B, D, Length, Op, At;
    bool IO;
    std::string Failure;
    bool operator==(const TOutcome&) const = default;
  };
  unsigned decoded = 0;
  for (unsigned trial = 0; trial < 4000; ++trial) {
    CoreClear();
    Put(87, "^" + Addr(below(3000)));
    Put(92, "^" + Addr(below(3000)));
    Put(97, below(8) == 0 ? "^0#5" : "^" + Addr(below(3000)));
    // Near the end of storage now and then.
    const unsigned at = below(6) == 0 ? CoreSize - 1 - below(14) : 1000;
    const unsigned length = 1 + below(12);
    for (unsigned k = 0; k < 14 && at + k < CoreSize; ++k) {
      const bool wm = k == 0 ? below(20) != 0 : k == length || below(25) == 0;
      const uint8_t code = k == 0 ? ops[below(std::size(ops))] : character();
      CoreWriteBoth(at + k, wm, code);
    }
    const unsigned aar = 1 + below(15000), bar = 1 + below(15000);
    auto fetch = [&](bool watched) {
      AAR = static_cast<uint16_t>(aar);
      BAR = static_cast<uint16_t>(bar);
      DChar = 5;
      CoreReadStop = watched ? 15999 : 0;
      IAR = static_cast<uint16_t>(at);
      TOutcome out;
      out.Failure = FailureOf([] { Fetch(); });
      CoreReadStop = 0;
      out.I = IAR;
      out.A = AAR;
      out.B = BAR;
      out.D = DChar;
      out.Length = InstrLength;
      out.Op = OpCode;
      out.At = InstrAddr;
      out.IO = IOAddress;
      return out;
    };
    InvalidateAllDecodes();
    const TOutcome checked = fetch(true);
    InvalidateAllDecodes();
    const TOutcome fast = fetch(false);
    EXPECT_EQ(fast, checked) << "trial " << trial;
    if (checked.Failure == "no failure" && ApplyCachedDecode(at)) {
      ++decoded;
      EXPECT_EQ(fetch(false), checked) << "trial " << trial << " cached";
    }
  }
  EXPECT_GT(decoded, 1000u);
}
