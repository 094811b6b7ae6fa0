#include "support/MachineFixture.h"

using StorageTest = MachineTest;

TEST_F(StorageTest, AddressValidity) {
  CoreSize = 4000;
  InstrAddr = 333;
  uint16_t at = 0;
  EXPECT_EQ(FailureOf([] { CoreRead(0); }, &at), "Invalid Address: 0 used by ");
  EXPECT_EQ(at, 333);
  EXPECT_EQ(FailureOf([] { CoreWrite(4000, 1); }), "Invalid Address: 4000 used by ");
  EXPECT_EQ(FailureOf([] { CoreWriteWM(0, true); }), "Invalid Address: 0 used by ");
  static volatile unsigned farAway = 65535; // not a constant: the compiler must not see the store
  EXPECT_EQ(FailureOf([] { CoreWriteBoth(farAway, true, 1); }), "Invalid Address: 65535 used by ");
  EXPECT_NO_THROW(CoreWrite(3999, 1));
  EXPECT_NO_THROW(CoreRead(1));
}

TEST_F(StorageTest, UninitialisedReadCheck) {
  CoreInitCheck = true;
  uint16_t at = 0;
  EXPECT_EQ(FailureOf([] { CoreReadWM(500); }, &at), "Read from Uninitialized Core at: ");
  EXPECT_EQ(at, 500);
  CoreWriteWM(500, false); // any store counts as written
  EXPECT_NO_THROW(CoreRead(500));
  CoreClear();
  EXPECT_THROW(CoreRead(500), EProcessCheck);
}

TEST_F(StorageTest, StoresKeepOrReplaceWordMarks) {
  CoreWriteBoth(100, true, AsciiToBcdOf('A'));
  CoreWrite(100, AsciiToBcdOf('B'));
  EXPECT_EQ(Text(100, 100), "^B");
  CoreWriteWM(100, false);
  EXPECT_EQ(Text(100, 100), "B");
  CoreWriteWM(100, true);
  CoreWriteBoth(100, false, AsciiToBcdOf('C'));
  EXPECT_EQ(Text(100, 100), "C");
  EXPECT_EQ(Core[100].load() & (CellChanged | CellWritten), CellChanged | CellWritten);
}

TEST_F(StorageTest, InvalidValueIsRefusedByCoreWriteOnly) {
  InstrAddr = 42;
  CoreWrite(200, 5);
  EXPECT_EQ(FailureOf([] { CoreWrite(200, 64); }), "Store of invalid char. value: $40 by ");
  EXPECT_EQ(CoreRead(200), 5); // a failed store changes nothing
  CoreWriteBoth(200, false, 64 + 7);
  EXPECT_EQ(CoreRead(200), 7);
}

TEST_F(StorageTest, ClearBlanksUpToCoreSizeOnly) {
  CoreSize = 16000;
  CoreWriteBoth(1399, true, 5);
  CoreWriteBoth(1400, true, 5);
  CoreSize = 1400;
  CoreClear();
  EXPECT_EQ(Core[1399].load(), CellChanged);
  EXPECT_EQ(Core[1400].load() & CellCode, 5);
}

TEST_F(StorageTest, ReadStopCompletesTheReadAndStopsInSingleStep) {
  Put(700, "Q");
  CoreReadStop = 700;
  State = Running;
  EXPECT_EQ(CoreRead(700), AsciiToBcdOf('Q'));
  EXPECT_EQ(State.Get(), SingleStep);
  EXPECT_EQ(StopMessage.Get(), "Storage at 00700 accessed");
}

TEST_F(StorageTest, WriteStopWithAndWithoutValue) {
  struct Case {
    uint8_t valueStop;
    std::function<void()> store;
    std::string message; // empty: no stop
  } cases[] = {
      {0, [] { CoreWrite(900, AsciiToBcdOf('B')); }, "Storage at 00900 altered to $32 by "},
      {0, [] { CoreWriteWM(900, true); }, "Storage at 00900 WordMark altered by "},
      {0, [] { CoreWriteBoth(900, true, 64 + 1); }, "Storage at 00900 altered to $01 by "},
      {49, [] { CoreWrite(900, AsciiToBcdOf('A')); }, "Storage at 00900 altered to $31 by "},
      {49, [] { CoreWriteBoth(900, false, AsciiToBcdOf('A')); },
       "Storage at 00900 altered to $31 by "},
      {49, [] { CoreWrite(900, AsciiToBcdOf('B')); }, ""},
      {49, [] { CoreWriteWM(900, true); }, ""},
      {0, [] { CoreWrite(901, 1); }, ""},
  };
  for (auto& c : cases) {
    State = Running;
    StopMessage = "";
    CoreWriteStop = 900;
    WriteValueStop = c.valueStop;
    c.store();
    if (c.message.empty()) {
      EXPECT_EQ(State.Get(), Running) << c.message;
    } else {
      EXPECT_EQ(State.Get(), SingleStep) << c.message;
      EXPECT_EQ(StopMessage.Get(), c.message);
    }
  }
}

TEST_F(StorageTest, AddressDecoding) {
  struct Case {
    const char* field;
    int value; // -1: bad address
  } cases[] = {
      {"   ", 0},     {"000", 0},     {"123", 123},  {"/00", 1100}, // A-zone hundreds: +1000
      {"S00", 1200},  {"J00", 2100},  {"A00", 3100}, {"00/", 4001}, {"00J", 8001},
      {"00A", 12001}, {"I9I", 15999}, {"#00", -1},   {"0/0", -1},   {"00#", -1},
  };
  InstrAddr = 7;
  for (auto [field, value] : cases) {
    Put(500, field);
    if (value >= 0) {
      EXPECT_EQ(CoreGetAddress(502), unsigned(value)) << field;
    } else {
      EXPECT_EQ(FailureOf([] { CoreGetAddress(502); }),
                std::string("Bad address (") + field + ") read from 502 by ")
          << field;
    }
  }
}

TEST_F(StorageTest, AddressEncodingIsTheInverseAndWrapsAt16000) {
  for (unsigned v : {0u, 1u, 99u, 999u, 1000u, 3999u, 4000u, 7999u, 8000u, 12345u, 15999u}) {
    CorePutAddress(302, v);
    EXPECT_EQ(CoreGetAddress(302), v) << v;
    EXPECT_EQ(Text(300, 302), Addr(v)) << v;
  }
  CorePutAddress(302, 4000);
  EXPECT_EQ(CoreRead(300), 10);
  EXPECT_EQ(CoreRead(301), 10);
  EXPECT_EQ(CoreRead(302), 26);
  CorePutAddress(302, 16000);
  EXPECT_EQ(CoreGetAddress(302), 0u);
  CorePutAddress(302, 16123);
  EXPECT_EQ(CoreGetAddress(302), 123u);
}

TEST_F(StorageTest, PutAddressKeepsWordMarksAndStoresAlreadyMadeOnFailure) {
  Put(300, "^ABC");
  CorePutAddress(302, 456);
  EXPECT_EQ(Text(300, 302), "^456");
  CoreSize = 4000;
  EXPECT_THROW(CorePutAddress(4000, 789), EProcessCheck); // units beyond storage
  EXPECT_EQ(Text(3998, 3999), "78");
}

TEST_F(StorageTest, FieldAndWordText) {
  Put(1, "AB^CDE");
  EXPECT_EQ(CoreFieldText(5, 3), "CDE");
  EXPECT_EQ(CoreFieldText(3, 10), "ABC"); // stops after address 1
  EXPECT_EQ(CoreWordText(5), "CDE");
  EXPECT_EQ(CoreWordText(2), "AB"); // no word mark: back to address 1
}
