#include "app/Batch.h"

#include "console/ConsoleLogic.h"
#include "console/Machine.h"
#include "console/ProgramNames.h"
#include "console/Settings.h"
#include "core/CPU.h"
#include "core/Registers.h"
#include "platform/Dialogs.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <exception>
#include <thread>

#include <pthread.h>

namespace {
// The signal that ended the run, or 0.
std::atomic<int> StopSignal{0};

// SIGTERM, SIGINT and SIGHUP are taken by a thread of their own (blocked everywhere else, so every
// thread made later inherits the block): the run ends as the console's Stop would, and the output
// so far is saved.
void CatchStopSignals() {
  static sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGHUP);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  std::thread([] {
    for (;;) {
      int signal = 0;
      if (sigwait(&signals, &signal) != 0) continue;
      int none = 0;
      StopSignal.compare_exchange_strong(none, signal);
      StopIfRunning();
    }
  }).detach();
}

void WaitUntilStopped() {
  while (!WaitForProcessor(std::chrono::hours(1))) {
  }
}

// Saves one output; false, with the reason on stderr, when it could not be saved.
template <class F> bool Save(F&& save) {
  try {
    save();
    return true;
  } catch (const std::exception& e) {
    ShowErrorBox(e.what());
    return false;
  }
}

const char* SignalName(int signal) {
  switch (signal) {
  case SIGTERM: return "SIGTERM";
  case SIGINT: return "SIGINT";
  case SIGHUP: return "SIGHUP";
  default: return "a signal";
  }
}
} // namespace

int RunBatch(const TCommandLine& line, const std::string& programFile) {
  SetBatchMode(true);
  CatchStopSignals();
  SetProgramNames(programFile);
  // Left to the end of the process, which ends with the run (tavro's main ends with _Exit): freeing
  // a long run's decks and print one line at a time would take longer than the run's start-up.
  TMachine& machine = *new TMachine(ProgramDirectory + ProgramBaseName + ".CMC", ProgramDirectory);

  try {
    CoreInitCheck = ReadSettings(TIniFile(SettingsFileName())).CoreInitCheck;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tavro: %s\n", e.what());
    return ExitUsage;
  }
  if (line.CoreSize) machine.SetCoreSize(*line.CoreSize);
  for (char letter : line.Switches)
    SenseSwitch[letter - 'A'] = true;
  // Nothing to refresh without a display.
  Turbo = line.Turbo.value_or(true);
  if (line.Trace) SetInstructionTrace(true);
  for (const auto& [unit, fileName] : line.Tapes) {
    try {
      std::lock_guard guard(machine.Tapes().Lock());
      machine.Tapes().MountForWriting(unit, fileName);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "tavro: %s\n", e.what());
      return ExitUsage;
    }
  }

  if (!line.File.empty()) {
    TCardReadPunch& reader = machine.Reader();
    try {
      std::lock_guard guard(reader.Lock());
      reader.SetCommandLineDeck(line.File);
      reader.ReloadDeck();
    } catch (const std::exception& e) {
      // A deck that cannot be read is bad input, not a stop of the machine.
      std::fprintf(stderr, "tavro: %s\n", e.what());
      return ExitUsage;
    }
    machine.LoadKey();
    if (State == InitialCard) machine.Start(false);
  }

  bool timedOut = false;
  if (line.Timeout) {
    const auto limit = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::duration<double>(*line.Timeout));
    if (!WaitForProcessor(limit)) {
      timedOut = true;
      StopIfRunning();
    }
  }
  WaitUntilStopped();

  const uint8_t state = State;
  const int signal = StopSignal.load();
  std::fprintf(stderr, "%s\n", ConsoleStatus(state, StopMessage, InstrAddr).Text.c_str());
  if (state != ProgramHalt) {
    if (signal != 0)
      std::fprintf(stderr, "tavro: stopped by %s\n", SignalName(signal));
    else if (timedOut)
      std::fprintf(stderr, "tavro: stopped at the time-out of %g s\n", *line.Timeout);
  }

  bool saved = Save([&] {
    std::lock_guard guard(machine.Printer().Lock());
    machine.Printer().WriteOutputFile();
  });
  if (!line.PunchFile.empty())
    saved = Save([&] {
              std::lock_guard guard(machine.Reader().Lock());
              machine.Reader().SaveStacker(5, line.PunchFile);
            }) &&
            saved;
  if (line.Trace) saved = Save([&] { machine.Trace().SaveToFile("TAVRO.LOG"); }) && saved;
  saved = Save([&] {
            std::lock_guard guard(machine.Tapes().Lock());
            machine.Tapes().SaveWrittenTapes();
          }) &&
          saved;
  std::fflush(stderr);

  if (!saved) return ExitNotSaved;
  if (state == ProgramHalt) return ExitHalted;
  if (signal != 0) return ExitSignalBase + signal;
  if (timedOut && state == OperatorHalt) return ExitTimedOut;
  return ExitStopped;
}
