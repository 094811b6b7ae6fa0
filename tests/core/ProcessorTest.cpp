// The run loop, single steps, stops, Resume, and the processor thread driven from other threads.
#include "support/MachineFixture.h"

#include <QCoreApplication>

#include <atomic>
#include <chrono>
#include <thread>

namespace {
// Stands in for the console: counts the notices the processor posts.
class TConsole : public TMessageTarget {
public:
  LRESULT HandleMessage(UINT msg, WPARAM, LPARAM) override {
    if (msg == WM_CPUSUSPENDED) ++Suspended;
    if (msg == WM_CPUREFRESH) {
      CPURefreshPending = false;
      ++Refreshes;
    }
    return 0;
  }
  std::atomic<int> Suspended{0};
  std::atomic<int> Refreshes{0};
};

// Runs the window thread's event loop until done() or a time limit; false on time-out.
template <class F>
bool PumpUntil(F done, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
  auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return true;
}

class ProcessorTest : public MachineTest {
protected:
  void TearDown() override {
    DestroyCPUThread();
    ConsoleWindow = nullptr;
    QCoreApplication::processEvents();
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

// A program that has run once has its instructions' decodes kept; the stops must still be taken
// on them, with the stopped instruction fetched and not executed.
TEST_F(ProcessorTest, StopsAreTakenOnInstructionsWhoseDecodesAreKept) {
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
  for (int run = 0; run < 2; ++run) { // the second with the decodes kept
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
// instructions before it have their decodes kept.
TEST_F(ProcessorTest, ABlankOpCodeMeetsTheOpcodeStopOfZero) {
  // 1000: A ONE,COUNT  1007: C LIMIT,COUNT  1014: B 1000 unequal  1019: a blank op code
  Put(500, "^000");
  Put(503, "^1");
  Put(506, "^003");
  Put(1000,
      "^A" + Addr(503) + Addr(502) + "^C" + Addr(508) + Addr(502) + "^B" + Addr(1000) + "/^ ^.");
  for (int run = 0; run < 2; ++run) { // the second with the decodes kept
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
  ASSERT_FALSE(Trace.Lines.empty());
  EXPECT_EQ(Trace.Lines.back(), "I01007 1 1 R   Read Card");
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
  ConsoleWindow = &console;
  Put(1000, "^X^.");
  IAR = 1000;
  State = Running;
  CreateCPUThread();
  WakeCPUThread();
  ASSERT_TRUE(PumpUntil([&] { return console.Suspended == 1; }));
  EXPECT_EQ(State.Get(), MachineCheck);
  EXPECT_EQ(StopMessage.Get(), "Invalid Opcode: \"X\" ($17) at 1000");
}

TEST_F(ProcessorTest, WokenInAWrongStateIsAMachineCheck) {
  TConsole console;
  ConsoleWindow = &console;
  InstrAddr = 77;
  State = ProgramHalt;
  CreateCPUThread();
  WakeCPUThread();
  ASSERT_TRUE(PumpUntil([&] { return console.Suspended == 1; }));
  EXPECT_EQ(State.Get(), MachineCheck);
  EXPECT_EQ(StopMessage.Get(), "State is wrong: Program Halt77");
}

TEST_F(ProcessorTest, RefreshEveryTwoHundredInstructionsWhileTheLastIsHandledUnlessTurbo) {
  TConsole console;
  ConsoleWindow = &console;
  for (unsigned ad = 1000; ad < 1450; ++ad)
    Put(ad, "^8"); // SRF does nothing
  Put(1450, "^.^.");
  IAR = 1000;
  // Refreshes fall due after 200 and 400 instructions; the second finds the first still queued.
  RunBurst();
  EXPECT_TRUE(PumpUntil([&] { return console.Refreshes == 1; }));
  QCoreApplication::processEvents();
  EXPECT_EQ(console.Refreshes, 1);
  IAR = 1000;
  RunBurst();
  EXPECT_TRUE(PumpUntil([&] { return console.Refreshes == 2; }));
  Turbo = true;
  IAR = 1000;
  RunBurst();
  QCoreApplication::processEvents();
  EXPECT_EQ(console.Refreshes, 2);
}

TEST_F(ProcessorTest, OperatorStopEndsARunningProgram) {
  TConsole console;
  ConsoleWindow = &console;
  Put(1000, "^B" + Addr(1000) + "^."); // a tight loop
  IAR = 1000;
  State = Running;
  CreateCPUThread();
  WakeCPUThread();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(State.Get(), Running);
  StopMessage = "Operator Halt at";
  State = OperatorHalt;
  ASSERT_TRUE(PumpUntil([&] { return console.Suspended == 1; }));
  EXPECT_EQ(State.Get(), OperatorHalt);
  EXPECT_EQ(InstrAddr.Get(), 1000);
}

TEST_F(ProcessorTest, DestroyingTheThreadEndsARunningProgram) {
  Put(1000, "^B" + Addr(1000) + "^.");
  IAR = 1000;
  State = Running;
  CreateCPUThread();
  WakeCPUThread();
  std::this_thread::sleep_for(std::chrono::milliseconds(10));
  DestroyCPUThread(); // must not hang
  EXPECT_EQ(CPUThread, nullptr);
}

// Start, step and resume from a thread that is not the window thread, many times in a row: every
// wake-up must start a burst and every burst must end with one suspend notice.
TEST_F(ProcessorTest, NoWakeUpIsLostUnderRepeatedStartsFromAnotherThread) {
  TConsole console;
  ConsoleWindow = &console;
  Put(1000, "^1^.^."); // one read, then halt
  CreateCPUThread();
  constexpr int Rounds = 300;
  std::atomic<bool> failed{false};
  std::atomic<bool> finished{false};
  std::thread controller([&] {
    for (int round = 0; round < Rounds && !failed; ++round) {
      int before = console.Suspended;
      if (round % 3 == 2) {
        // Step: execute the pending read and fetch the halt.
        IAR = 1000;
        Fetch();
        State = SingleStep;
      } else {
        IAR = 1000;
        State = Running;
      }
      WakeCPUThread();
      auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (console.Suspended == before)
        if (std::chrono::steady_clock::now() > end) {
          failed = true;
          break;
        }
      std::this_thread::yield();
    }
    finished = true;
  });
  bool done = PumpUntil([&] { return finished.load(); }, std::chrono::seconds(60));
  controller.join();
  ASSERT_TRUE(done);
  EXPECT_FALSE(failed.load());
  EXPECT_EQ(console.Suspended, Rounds);
  EXPECT_EQ(Reads(), size_t(Rounds));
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

// The console's Start sets State and wakes the thread at once; coming while a burst still runs
// (blocked on a device, say, so that the burst never saw the stop before it), the wake is served
// by that burst and must not start another when the program halts.
TEST_F(ProcessorTest, AWakeWhileRunningIsServedByThatBurst) {
  TConsole console;
  ConsoleWindow = &console;
  // About 9 million instructions: a count to 3,000,000, then a halt.
  Put(500, "^00000000");
  Put(510, "^1");
  Put(520, "^03000000");
  Put(1000,
      "^A" + Addr(510) + Addr(507) + "^C" + Addr(527) + Addr(507) + "^B" + Addr(1000) + "/^.^.");
  IAR = 1000;
  State = Running;
  CreateCPUThread();
  WakeCPUThread();
  ASSERT_EQ(State.Get(), Running);
  WakeCPUThread(); // a Start while it runs
  ASSERT_TRUE(PumpUntil([&] { return console.Suspended == 1; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  QCoreApplication::processEvents();
  EXPECT_EQ(console.Suspended, 1);
  EXPECT_EQ(State.Get(), ProgramHalt);
  EXPECT_EQ(StopMessage.Get(), "Program Halt at");
}
