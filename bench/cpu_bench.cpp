// Emulated instructions per second of the instruction loop, tracing off, turbo on.
// Each benchmark places a small loop in storage and runs it to its halt on this thread.
#include "charsets/IBMChars.h"
#include "core/CPU.h"
#include "core/Storage.h"
#include "core/Trace.h"
#include "tests/support/StorageText.h"

#include <benchmark/benchmark.h>

#include <string>
#include <string_view>

namespace {
void Put(unsigned address, std::string_view text) {
  PutStorage(address, text);
}

constexpr unsigned Iterations = 100000;
constexpr unsigned Count = 507, One = 510, Limit = 527, Copy = 537, Loop = 1000;

void PlaceFields() {
  CoreSize = 16000;
  CoreClear();
  Put(500, "^00000000");
  Put(510, "^1");
  Put(520, "^00100000");
  Put(530, "^00000000");
}

// Runs the program at Loop to its halt; returns the instructions executed.
void RunProgram(benchmark::State& state, unsigned perIteration) {
  Turbo = true;
  TraceInstructions = false;
  uint64_t instructions = 0;
  for (auto _ : state) {
    Put(500, "^00000000");
    IAR = Loop;
    State = Running;
    RunLoop();
    if (State != ProgramHalt) state.SkipWithError("the program did not halt");
    instructions += uint64_t(perIteration) * Iterations + 1;
  }
  state.counters["instructions/s"] =
      benchmark::Counter(double(instructions), benchmark::Counter::kIsRate);
}

// A ONE,COUNT; C LIMIT,COUNT; B LOOP unequal; H
void AddCompareBranch(benchmark::State& state) {
  PlaceFields();
  std::string program = "^A" + Addr(One) + Addr(Count) + "^C" + Addr(Limit) + Addr(Count) + "^B" +
                        Addr(Loop) + "/" + "^.^.";
  Put(Loop, program);
  RunProgram(state, 3);
}

// The cpuloop deck's loop: as above with an eight-digit ONE.
void AddCompareBranchLong(benchmark::State& state) {
  PlaceFields();
  Put(540, "^00000001");
  std::string program = "^A" + Addr(547) + Addr(Count) + "^C" + Addr(Limit) + Addr(Count) + "^B" +
                        Addr(Loop) + "/" + "^.^.";
  Put(Loop, program);
  RunProgram(state, 3);
}

// A ONE,COUNT; MCW COUNT,COPY; BWZ LOOP,COPY,K (never: no B-zone); C LIMIT,COUNT;
// B LOOP unequal; H
void MoveAndTestMix(benchmark::State& state) {
  PlaceFields();
  std::string program = "^A" + Addr(One) + Addr(Count) + "^M" + Addr(Count) + Addr(Copy) + "^V" +
                        Addr(Loop) + Addr(Copy) + "K" + "^C" + Addr(Limit) + Addr(Count) + "^B" +
                        Addr(Loop) + "/" + "^.^.";
  Put(Loop, program);
  RunProgram(state, 5);
}
} // namespace

BENCHMARK(AddCompareBranch)->Unit(benchmark::kMillisecond);
BENCHMARK(AddCompareBranchLong)->Unit(benchmark::kMillisecond);
BENCHMARK(MoveAndTestMix)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
