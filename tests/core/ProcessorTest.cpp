// The run loop, single steps, stops, Resume, and the processor thread driven from other threads.
#include "core/Features.h"
#include "support/MachineFixture.h"

#include <atomic>
#include <chrono>
#include <random>
#include <thread>

namespace {
// Stands in for the console: counts the processor's notices. A suspend notice is taken at once; a
// refresh notice stays pending until the test takes it, as the console takes it a frame later.
class TConsole {
public:
  TConsole() {
    CPUSuspended.Connect([this] {
      ++Suspended;
      CPUSuspended.Taken();
    });
    CPURefresh.Connect([this] { ++Refreshes; });
  }
  ~TConsole() {
    CPUSuspended.Connect(nullptr);
    CPURefresh.Connect(nullptr);
  }
  TConsole(const TConsole&) = delete;
  TConsole& operator=(const TConsole&) = delete;
  std::atomic<int> Suspended{0};
  std::atomic<int> Refreshes{0};
};

// Waits until done() or a time limit; false on time-out.
template <class F>
bool WaitUntil(F done, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
  auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return true;
}

class ProcessorTest : public MachineTest {
protected:
  void TearDown() override {
    DestroyCPUThread();
    MachineTest::TearDown();
  }

  // Runs the loop on this thread, as the processor thread's burst would.
  void RunBurst() {
    State = Running;
    RunLoop();
  }

  // Four R instructions at 1000-1003 (each sends one reader request) and a halt at 1004.
  void PlaceReads() { Put(1000, "^1^1^1^1^.^."); }
  size_t Reads() const { return Devices.Requests.size(); }
};
} // namespace

TEST_F(ProcessorTest, StartAfterResetFetchesFromAddressOne) {
  Put(1, "^.^.");
  RunBurst();
  EXPECT_EQ(State.Get(), ProgramHalt);
  EXPECT_EQ(InstrAddr.Get(), 1);
  EXPECT_EQ(StopMessage.Get(), "Program Halt at");
}

TEST_F(ProcessorTest, AddressStopLeavesTheInstructionPendingAndResumeExecutesItOnce) {
  PlaceReads();
  AddressStop = 1001;
  IAR = 1000;
  RunBurst();
  EXPECT_EQ(State.Get(), StopCondition);
  EXPECT_EQ(StopMessage.Get(), "Address Stop at");
  EXPECT_EQ(InstrAddr.Get(), 1001);
  EXPECT_EQ(Reads(), 1u);
  EXPECT_TRUE(TraceInstructions.Get()); // the stop switches tracing on
  TraceInstructions = false;

  ResumeFlag = true;
  RunBurst();
  EXPECT_EQ(State.Get(), ProgramHalt);
  EXPECT_EQ(Reads(), 4u);
}

TEST_F(ProcessorTest, StartInRunModeAfterAStopSkipsThePendingInstruction) {
  PlaceReads();
  AddressStop = 1001;
  IAR = 1000;
  RunBurst();
  AddressStop = 0;
  RunBurst();
  EXPECT_EQ(State.Get(), ProgramHalt);
  EXPECT_EQ(Reads(), 3u);
}

TEST_F(ProcessorTest, OpcodeStopWinsOverAddressStop) {
  PlaceReads();
  AddressStop = 1002;
  OpcodeStop = 1; // R
  IAR = 1000;
  RunBurst();
  EXPECT_EQ(StopMessage.Get(), "Opcode Stop at");
  EXPECT_EQ(InstrAddr.Get(), 1000);
  EXPECT_EQ(Reads(), 0u);
}

// A program that has run once has its instructions' decodes cached; the stops must still be taken
// on them, with the stopped instruction fetched and not executed.
TEST_F(ProcessorTest, StopsAreTakenOnInstructionsWhoseDecodesAreCached) {
  // 1000: A ONE,COUNT  1007: C LIMIT,COUNT  1014: B 1000 unequal  1019: H
  Put(500, "^000");
  Put(503, "^1");
  Put(506, "^005");
  Put(1000,
      "^A" + Addr(503) + Addr(502) + "^C" + Addr(508) + Addr(502) + "^B" + Addr(1000) + "/^.^.");
  auto runFromStart = [this] {
    Put(500, "^000");
    IAR = 1000;
    RunBurst();
  };
  runFromStart();
  ASSERT_EQ(State.Get(), ProgramHalt);
  ASSERT_EQ(Text(500, 502), "^005");

  struct TStopCase {
    const char* Name;
    uint16_t Address;
    uint8_t Opcode;
    const char* Message;
  };
  const TStopCase cases[] = {{"address stop on C", 1007, 0, "Address Stop at"},
                             {"opcode stop on C", 0, 51, "Opcode Stop at"}};
  for (const TStopCase& c : cases) {
    AddressStop = c.Address;
    OpcodeStop = c.Opcode;
    runFromStart();
    AddressStop = 0;
    OpcodeStop = 0;
    TraceInstructions = false;
    EXPECT_EQ(State.Get(), StopCondition) << c.Name;
    EXPECT_EQ(StopMessage.Get(), c.Message) << c.Name;
    EXPECT_EQ(InstrAddr.Get(), 1007) << c.Name;
    EXPECT_EQ(IAR.Get(), 1014) << c.Name;
    EXPECT_EQ(Text(500, 502), "^001") << c.Name; // the A ran once, the C is pending
  }
}

// A subroutine's SBR stores its return address into its exit branch on every call: the branch is
// decoded again each time it is reached, and a stop on it is still taken.
TEST_F(ProcessorTest, AnExitBranchStoredIntoOnEveryCallRunsAndStops) {
  // 1000: B 1030  1004: A ONE,COUNT  1011: C LIMIT,COUNT  1018: B 1000 unequal  1023: H
  // 1030: SBR 1037  1034: B 000 (the return)
  Put(500, "^000");
  Put(503, "^1");
  Put(506, "^005");
  Put(1000, "^B" + Addr(1030) + "^A" + Addr(503) + Addr(502) + "^C" + Addr(508) + Addr(502) + "^B" +
                Addr(1000) + "/^.");
  Put(1030, "^H" + Addr(1037) + "^B" + Addr(0) + "^.");
  auto runFromStart = [this] {
    Put(500, "^000");
    IAR = 1000;
    RunBurst();
  };
  for (int run = 0; run < 2; ++run) { // the second with the decodes cached
    runFromStart();
    EXPECT_EQ(State.Get(), ProgramHalt) << run;
    EXPECT_EQ(InstrAddr.Get(), 1023) << run;
    EXPECT_EQ(Text(500, 502), "^005") << run;
    EXPECT_EQ(Text(1034, 1037), "^B" + Addr(1004)) << run;
  }

  AddressStop = 1034;
  runFromStart();
  AddressStop = 0;
  TraceInstructions = false;
  EXPECT_EQ(State.Get(), StopCondition);
  EXPECT_EQ(StopMessage.Get(), "Address Stop at");
  EXPECT_EQ(InstrAddr.Get(), 1034);
  EXPECT_EQ(IAR.Get(), 1038);
  EXPECT_EQ(AAR.Get(), 1004);
  EXPECT_EQ(Text(500, 502), "^000"); // the branch is pending: no return yet
}

// The op-code stop's value 0 is the blank op code, which stops the machine whether or not the
// instructions before it have their decodes cached.
TEST_F(ProcessorTest, ABlankOpCodeMeetsTheOpcodeStopOfZero) {
  // 1000: A ONE,COUNT  1007: C LIMIT,COUNT  1014: B 1000 unequal  1019: a blank op code
  Put(500, "^000");
  Put(503, "^1");
  Put(506, "^003");
  Put(1000,
      "^A" + Addr(503) + Addr(502) + "^C" + Addr(508) + Addr(502) + "^B" + Addr(1000) + "/^ ^.");
  for (int run = 0; run < 2; ++run) { // the second with the decodes cached
    Put(500, "^000");
    IAR = 1000;
    RunBurst();
    TraceInstructions = false;
    EXPECT_EQ(State.Get(), StopCondition) << run;
    EXPECT_EQ(StopMessage.Get(), "Opcode Stop at") << run;
    EXPECT_EQ(InstrAddr.Get(), 1019) << run;
    EXPECT_EQ(Text(500, 502), "^003") << run;
  }
}

TEST_F(ProcessorTest, CoreWriteStopFinishesTheMoveAndFetchesTheNextInstruction) {
  Put(500, "^ABCDE");
  Put(600, "^VWXYZ");
  Put(1000, "^M" + Addr(504) + Addr(604) + "^1^.");
  CoreWriteStop = 602;
  IAR = 1000;
  RunBurst();
  EXPECT_EQ(State.Get(), SingleStep);
  EXPECT_EQ(StopMessage.Get(), "Storage at 00602 altered to $33 by ");
  EXPECT_EQ(Text(600, 604), "^ABCDE"); // the whole move is done
  EXPECT_EQ(InstrAddr.Get(), 1007);    // the next instruction is fetched, not executed
  EXPECT_EQ(Reads(), 0u);
  ASSERT_FALSE(Trace.Lines().empty());
  EXPECT_EQ(Trace.Lines().back(), "I01007 1 1 R   Read Card");
}

TEST_F(ProcessorTest, StepExecutesThePendingInstructionAndFetchesTheNext) {
  PlaceReads();
  IAR = 0;
  Put(1, "^B" + Addr(1000));
  State = SingleStep;
  StepOnce(); // IAR 0: fetch from 1 only
  EXPECT_EQ(InstrAddr.Get(), 1);
  EXPECT_EQ(Reads(), 0u);
  StepOnce(); // the branch
  EXPECT_EQ(InstrAddr.Get(), 1000);
  StepOnce();
  EXPECT_EQ(InstrAddr.Get(), 1001);
  EXPECT_EQ(Reads(), 1u);
  EXPECT_EQ(State.Get(), SingleStep);
}

TEST_F(ProcessorTest, MachineCheckInTheThreadBodyStopsWithMessageAndAddress) {
  TConsole console;
  Put(1000, "^X^.");
  IAR = 1000;
  CreateCPUThread();
  ASSERT_TRUE(StartBurst(Running));
  ASSERT_TRUE(WaitUntil([&] { return console.Suspended == 1; }));
  EXPECT_EQ(State.Get(), MachineCheck);
  EXPECT_EQ(StopMessage.Get(), "Invalid Opcode: \"X\" ($17) at 1000");
  EXPECT_FALSE(ProcessorBusy());
}

TEST_F(ProcessorTest, WokenInAWrongStateIsAMachineCheck) {
  TConsole console;
  InstrAddr = 77;
  State = ProgramHalt;
  CreateCPUThread();
  WakeCPUThread();
  ASSERT_TRUE(WaitUntil([&] { return console.Suspended == 1; }));
  EXPECT_EQ(State.Get(), MachineCheck);
  EXPECT_EQ(StopMessage.Get(), "State is wrong: Program Halt77");
}

TEST_F(ProcessorTest, RefreshEveryTwoHundredInstructionsWhileTheLastIsHandledUnlessTurbo) {
  TConsole console;
  for (unsigned ad = 1000; ad < 1450; ++ad)
    Put(ad, "^8"); // SRF does nothing
  Put(1450, "^.^.");
  IAR = 1000;
  // Refreshes fall due after 200 and 400 instructions; the second finds the first not yet taken.
  RunBurst();
  EXPECT_EQ(console.Refreshes, 1);
  CPURefresh.Taken();
  IAR = 1000;
  RunBurst();
  EXPECT_EQ(console.Refreshes, 2);
  CPURefresh.Taken();
  Turbo = true;
  IAR = 1000;
  RunBurst();
  EXPECT_EQ(console.Refreshes, 2);
}

TEST_F(ProcessorTest, OperatorStopEndsARunningProgram) {
  TConsole console;
  Put(1000, "^B" + Addr(1000) + "^."); // a tight loop
  IAR = 1000;
  CreateCPUThread();
  ASSERT_TRUE(StartBurst(Running));
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(State.Get(), Running);
  EXPECT_TRUE(StopIfRunning());
  ASSERT_TRUE(WaitUntil([&] { return console.Suspended == 1; }));
  EXPECT_EQ(StopMessage.Get(), "Operator Halt at");
  EXPECT_EQ(State.Get(), OperatorHalt);
  EXPECT_EQ(InstrAddr.Get(), 1000);
}

// A divide over fields that fill storage would run for minutes: the operator's Stop, a signal
// handler's stop of a burst run on its own thread, and the end of the program cut it short.
TEST_F(ProcessorTest, StopCutsALongDivideShort) {
  enum class TBy { Operator, Signal, Destroy };
  for (TBy by : {TBy::Operator, TBy::Signal, TBy::Destroy}) {
    SetUp();
    SetFeatures(FeatureMultiplyDivide);
    TConsole console;
    // Divisor 1-3999 (the value 1), dividend from 8001 to the end of storage with no zone to end
    // it, nines before it: 99 subtractions of 4000 positions for each of 8000 quotient digits.
    Put(1, "^" + std::string(3998, '0') + "1");
    Put(4000, std::string(12000, '9'));
    Put(3000, "^%" + Addr(3999) + Addr(8001) + "^.");
    IAR = 3000;
    CreateCPUThread();
    std::thread here;
    if (by == TBy::Signal)
      here = std::thread([] { EXPECT_TRUE(RunBurstHere(Running)); });
    else
      ASSERT_TRUE(StartBurst(Running));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (by == TBy::Destroy) {
      DestroyCPUThread(); // must not wait for the divide
      EXPECT_EQ(CPUThread, nullptr);
      continue;
    }
    if (by == TBy::Signal) {
      EXPECT_TRUE(ProcessorBusy());
      RequestStopFromSignal();
      here.join();
    } else {
      EXPECT_TRUE(StopIfRunning());
    }
    ASSERT_TRUE(WaitUntil([&] { return console.Suspended == 1; }));
    EXPECT_EQ(StopMessage.Get(), "Operator Halt, instruction cut short at");
    EXPECT_EQ(State.Get(), OperatorHalt);
    EXPECT_EQ(InstrAddr.Get(), 3000);
    EXPECT_FALSE(InstructionPending.Get());
    EXPECT_FALSE(ProcessorBusy());
  }
  SetFeatures(NoFeatures);
}

// A signal handler's stop reaches a burst run on the caller's thread between two instructions, and
// one that came before the burst stops it before its first.
TEST_F(ProcessorTest, SignalStopEndsABurstRunHere) {
  TConsole console;
  Put(1000, "^B" + Addr(1000) + "^.");
  for (bool early : {false, true}) {
    IAR = 1000;
    CreateCPUThread();
    if (early) RequestStopFromSignal();
    std::thread here([] { EXPECT_TRUE(RunBurstHere(Running)); });
    if (!early) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      EXPECT_TRUE(ProcessorBusy());
      EXPECT_FALSE(StartBurst(Running)) << "one burst at a time";
      RequestStopFromSignal();
    }
    here.join();
    EXPECT_EQ(StopMessage.Get(), "Operator Halt at") << early;
    EXPECT_EQ(State.Get(), OperatorHalt);
    EXPECT_EQ(InstrAddr.Get(), 1000);
  }
  EXPECT_EQ(console.Suspended, 2);
  EXPECT_FALSE(CPUThread->Started()) << "the processor thread was never needed";
}

TEST_F(ProcessorTest, DestroyingTheThreadEndsARunningProgram) {
  Put(1000, "^B" + Addr(1000) + "^.");
  IAR = 1000;
  CreateCPUThread();
  ASSERT_TRUE(StartBurst(Running));
  std::this_thread::sleep_for(std::chrono::milliseconds(10));
  DestroyCPUThread(); // must not hang
  EXPECT_EQ(CPUThread, nullptr);
}

// Start, step and resume from a thread that is not the window thread, many times in a row: every
// start must run a burst and every burst must end with one suspend notice.
TEST_F(ProcessorTest, NoWakeUpIsLostUnderRepeatedStartsFromAnotherThread) {
  TConsole console;
  Put(1000, "^1^.^."); // one read, then halt
  CreateCPUThread();
  constexpr int Rounds = 300;
  std::atomic<bool> failed{false};
  std::thread controller([&] {
    for (int round = 0; round < Rounds && !failed; ++round) {
      int before = console.Suspended;
      IAR = 1000;
      bool started;
      if (round % 3 == 2) {
        // Step: execute the pending read and fetch the halt.
        Fetch();
        started = StartBurst(SingleStep);
      } else {
        started = StartBurst(Running);
      }
      if (!started || !WaitUntil([&] { return console.Suspended != before; })) failed = true;
    }
  });
  controller.join();
  EXPECT_FALSE(failed.load());
  EXPECT_EQ(console.Suspended, Rounds);
  EXPECT_EQ(Reads(), size_t(Rounds));
}

// Start and Stop at once, from another thread, as fast as it can: a Stop that lands before
// the burst's first look at the state ends the burst quietly, never as a machine check; a Start
// while a burst is under way is refused, so the pending instruction never runs twice.
TEST_F(ProcessorTest, StartsAndStopsInQuickSuccessionNeverMakeAMachineCheck) {
  TConsole console;
  Put(1000, "^B" + Addr(1000) + "^."); // a tight loop
  CreateCPUThread();
  constexpr int Rounds = 2000;
  int startedTwice = 0;
  for (int round = 0; round < Rounds; ++round) {
    IAR = 1000;
    ASSERT_TRUE(StartBurst(Running)) << round;
    if (StartBurst(Running)) ++startedTwice;
    StopIfRunning();
    ASSERT_TRUE(WaitForProcessor(std::chrono::seconds(10))) << round;
    ASSERT_EQ(State.Get(), OperatorHalt) << round << ": " << StopMessage.Get();
  }
  EXPECT_EQ(startedTwice, 0);
  EXPECT_TRUE(WaitUntil([&] { return console.Suspended == Rounds; }));
}

// A core-read stop on a position the fetch reads (the instruction's own characters, the next op
// code, an index register it uses) leaves the fetched instruction pending: Resume executes it.
TEST_F(ProcessorTest, ReadStopDuringTheFetchLeavesTheInstructionPendingForResume) {
  struct TCase {
    const char* Name;
    uint16_t Stop;
    bool Indexed;
  };
  const TCase cases[] = {
      {"next op code", 107, false}, {"own A-address", 102, false}, {"index register", 89, true}};
  for (const TCase& c : cases) {
    ResetMachineSettings();
    Put(87, "^000");
    Put(900, "^1");
    Put(908, "^000");
    // 100: A 900,910 (or A 900+X1,910 with X1 = 0), 107: H
    Put(100, "^A" + Addr(900, c.Indexed ? 1 : 0) + Addr(910) + "^.^.");
    CoreReadStop = c.Stop;
    IAR = 100;
    RunBurst();
    ASSERT_EQ(State.Get(), SingleStep) << c.Name;
    EXPECT_EQ(Text(908, 910), "^000") << c.Name;
    for (int resumes = 0; resumes < 3 && State != ProgramHalt; ++resumes) {
      TraceInstructions = false;
      ResumeFlag = true;
      RunBurst();
    }
    EXPECT_EQ(State.Get(), ProgramHalt) << c.Name;
    EXPECT_EQ(Text(908, 910), "^001") << c.Name;
  }
}

// Storage has one writer while the processor runs: another thread stores through it. Stores into
// an instruction the processor runs in a loop are neither undone by the decode cache's marking nor
// left behind a cached decode.
TEST_F(ProcessorTest, StoresThroughTheRunningProcessorLandAndReachItsCachedDecodes) {
  TConsole console;
  // 1000: A ONE,COUNT  1007: B 1000; ONE at 503 holds 1, ZERO at 506 holds 0.
  Put(501, "^001");
  Put(504, "^000");
  Put(520, "^00000000");
  Put(1000, "^A" + Addr(503) + Addr(527) + "^B" + Addr(1000) + "^.");
  auto count = [] { return StorageText(520, 527); };
  auto point = [](unsigned field) { ThroughProcessor([field] { CorePutAddress(1003, field); }); };
  IAR = 1000;
  CreateCPUThread();
  ASSERT_TRUE(StartBurst(Running));
  constexpr int Rounds = 2000;
  int stale = 0, lost = 0;
  for (int round = 0; round < Rounds; ++round) {
    point(506); // add ZERO: the count must stand still
    std::string first, second, address;
    ThroughProcessor([&] { first = count(); });
    std::this_thread::sleep_for(std::chrono::microseconds(20));
    ThroughProcessor([&] {
      second = count();
      address = StorageText(1001, 1003);
    });
    if (first != second) ++stale;
    if (address != Addr(506)) ++lost;
    point(503); // add ONE again
    std::this_thread::sleep_for(std::chrono::microseconds(20));
  }
  StopIfRunning();
  ASSERT_TRUE(WaitForProcessor(std::chrono::seconds(10)));
  EXPECT_EQ(stale, 0);
  EXPECT_EQ(lost, 0);
  EXPECT_EQ(StorageText(1001, 1003), Addr(503));
  EXPECT_NE(count(), "^00000000"); // it ran meanwhile
}

// The compare's trace text reads both fields before the compare runs; with a core-read stop on one
// of them the compare must still execute, and stop after it.
TEST_F(ProcessorTest, TracedCompareWithReadStopOnItsFieldStillExecutes) {
  Put(500, "^AB");
  Put(600, "^AC");
  Put(1000, "^C" + Addr(501) + Addr(601) + "^1^.");
  CoreReadStop = 501;
  TraceInstructions = true;
  EqualInd = true;
  IAR = 1000;
  RunBurst();
  EXPECT_FALSE(EqualInd.Get());
  EXPECT_EQ(State.Get(), SingleStep);
  EXPECT_EQ(InstrAddr.Get(), 1007);
}

// A Start while a burst runs is refused: the burst ends once, at the halt.
TEST_F(ProcessorTest, AStartWhileRunningIsRefused) {
  TConsole console;
  // About 9 million instructions: a count to 3,000,000, then a halt.
  Put(500, "^00000000");
  Put(510, "^1");
  Put(520, "^03000000");
  Put(1000,
      "^A" + Addr(510) + Addr(507) + "^C" + Addr(527) + Addr(507) + "^B" + Addr(1000) + "/^.^.");
  IAR = 1000;
  CreateCPUThread();
  ASSERT_TRUE(StartBurst(Running));
  EXPECT_FALSE(StartBurst(Running));
  EXPECT_FALSE(WhileProcessorIdle([] {}));
  ASSERT_TRUE(WaitUntil([&] { return console.Suspended == 1; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(console.Suspended, 1);
  EXPECT_EQ(State.Get(), ProgramHalt);
  EXPECT_EQ(StopMessage.Get(), "Program Halt at");
  EXPECT_TRUE(WhileProcessorIdle([] {}));
}

// The compare's trace text reads A's word before B's: where both fail, it names A's failure, as
// the compare itself would.
TEST_F(ProcessorTest, TracedCompareOfTwoFailingFieldsNamesTheAField) {
  Put(1000, "^C" + Addr(500) + Addr(600) + "^.");
  CoreInitCheck = true;
  TraceInstructions = true;
  uint16_t address = 0;
  EXPECT_EQ(FailureOf([] { Step(1000); }, &address), "Read from Uninitialized Core at: ");
  EXPECT_EQ(address, 500);
}

// 100,000 operations of the console from another thread, in random order, mostly without waiting:
// Start in Run or Step mode, Stop, Resume where an instruction is pending, a reset of the
// registers while idle. No wake-up is lost (every burst started ends with one suspend notice), no
// burst starts twice, nothing deadlocks, and the only stops are the ones asked for.
TEST_F(ProcessorTest, HundredThousandConsoleOperationsFromAnotherThread) {
  TConsole console;
  // 1000: A ONE,COUNT  1007: B 1000  1011: B 1000. A Start in Run mode skips the instruction a
  // step left pending: the branch after the one skipped still closes the loop.
  Put(503, "^1");
  Put(520, "^00000000");
  Put(1000, "^A" + Addr(503) + Addr(527) + "^B" + Addr(1000) + "^B" + Addr(1000) + "^.");
  IAR = 1000;
  CreateCPUThread();
  std::mt19937 random(1401);
  int bursts = 0;
  std::string unexpected;
  std::thread operatorThread([&] {
    for (int i = 0; i < 100000; ++i) {
      const uint8_t state = State;
      if (state == MachineCheck) {
        unexpected = StopMessage.Get();
        return;
      }
      switch (random() % 5) {
      case 0:
      case 1:
        if (StartBurst(random() % 4 == 0 ? SingleStep : Running)) ++bursts;
        break;
      case 2:
        StopIfRunning();
        // Now and then the operator waits for the stop to show, as a person would.
        if (random() % 2 == 0 && !WaitForProcessor(std::chrono::seconds(20))) {
          unexpected = "the processor did not stop";
          return;
        }
        break;
      case 3:
        if (StartBurst(Running, state == StopCondition || state == SingleStep)) ++bursts;
        break;
      case 4:
        WhileProcessorIdle([] {
          ResetProcessorState();
          IAR = 1000;
        });
        break;
      }
    }
  });
  operatorThread.join();
  StopIfRunning();
  ASSERT_TRUE(WaitForProcessor(std::chrono::seconds(20)));
  EXPECT_EQ(unexpected, "");
  EXPECT_NE(State.Get(), MachineCheck) << StopMessage.Get();
  EXPECT_TRUE(WaitUntil([&] { return console.Suspended == bursts; }))
      << console.Suspended << " notices for " << bursts << " bursts";
  EXPECT_GT(bursts, 5000) << "too few bursts to tell";
}
