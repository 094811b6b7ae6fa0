#pragma once
// Carries out what the command line asks once the console's first activation has set the machine
// up: core size, sense switches, Turbo and tracing; for a card deck, the deck is loaded into the
// hopper, the Load key pressed and the processor started in Run mode. In batch mode it also ends
// the program: when the processor stops (or was never started), or when the time-out is reached.
//
// Window thread only.
#include "app/CommandLine.h"

#include <QObject>
#include <QTimer>

class TProgram;

// Exit statuses of a batch run.
constexpr int ExitHalted = 0;
constexpr int ExitStopped = 1;
constexpr int ExitUsage = 2;
constexpr int ExitTimedOut = 3;

class TRunControl : public QObject {
public:
  TRunControl(TProgram& program, TCommandLine line);

  // After the first activation.
  void Begin();

private:
  void ProcessorSuspended();
  void TimedOut();
  void Finish(int status);
  bool ProcessorBusy() const;

  TProgram& Program;
  TCommandLine Line;
  QTimer Timeout;
  bool TimeUp = false;
  bool Finished = false;
};
