#include "app/RunControl.h"

#include "app/Program.h"
#include "console/IBMTrace.h"
#include "console/MainForm.h"
#include "core/Registers.h"
#include "platform/Dialogs.h"
#include "unitrecord/IBM1402.h"

#include <QCoreApplication>

#include <cstdio>
#include <exception>

namespace {
// Console commands of WM_CONSOLECOMMAND.
constexpr WPARAM CmdStart = 15, CmdSwitchOn = 22, CmdTurboOn = 24, CmdTurboOff = 25,
                 CmdCoreSize = 30;

void ConsoleCommand(WPARAM code, LPARAM argument = 0) {
  SendMessage(ConsoleWindow.load(), WM_CONSOLECOMMAND, code, argument);
}
} // namespace

TRunControl::TRunControl(TProgram& program, TCommandLine line)
    : Program(program), Line(std::move(line)) {
  Timeout.setSingleShot(true);
  connect(&Timeout, &QTimer::timeout, this, [this] { TimedOut(); });
  connect(Program.Console(), &TMainForm::ProcessorSuspended, this,
          [this] { ProcessorSuspended(); });
}

bool TRunControl::ProcessorBusy() const {
  uint8_t state = State;
  return state == Running;
}

void TRunControl::Begin() {
  if (Line.CoreSize) ConsoleCommand(CmdCoreSize, static_cast<LPARAM>(*Line.CoreSize));
  for (char letter : Line.Switches)
    ConsoleCommand(CmdSwitchOn, letter - 'A' + 1);
  // Without a display there is nothing to refresh while running.
  bool turbo = Line.Turbo.value_or(Line.Batch);
  ConsoleCommand(turbo ? CmdTurboOn : CmdTurboOff);
  if (Line.Trace && Program.Trace() != nullptr) Program.Trace()->SetInstructionTrace(true);

  if (IsDeckName(Line.File) && Program.Reader() != nullptr) {
    // A deck that cannot be read (no control file, say) is reported; a batch run then ends
    // below, as a stop, instead of waiting for a processor that never starts.
    try {
      TReaderForm& reader = *Program.Reader();
      reader.PBDeckClick();
      reader.PBLoadClick();
      if (State == InitialCard) ConsoleCommand(CmdStart);
    } catch (const std::exception& e) {
      ShowErrorBox(e.what());
    }
  }
  if (!Line.Batch) return;
  if (Line.Timeout) Timeout.start(static_cast<int>(*Line.Timeout * 1000.0));
  if (!ProcessorBusy()) Finish(State == ProgramHalt ? ExitHalted : ExitStopped);
}

void TRunControl::ProcessorSuspended() {
  if (!Line.Batch || ProcessorBusy()) return;
  if (TimeUp)
    Finish(ExitTimedOut);
  else
    Finish(State == ProgramHalt ? ExitHalted : ExitStopped);
}

void TRunControl::TimedOut() {
  TimeUp = true;
  if (ProcessorBusy()) {
    Program.Console()->PBStopClick(); // the processor's suspend notice ends the run
  } else {
    Finish(ExitTimedOut);
  }
}

void TRunControl::Finish(int status) {
  if (Finished) return;
  Finished = true;
  Timeout.stop();
  TMainForm& console = *Program.Console();
  console.UpdateStatus();
  std::fprintf(stderr, "%s\n", console.LAStatus->text().toStdString().c_str());
  try {
    if (!Line.PunchFile.empty() && Program.Reader() != nullptr)
      Program.Reader()->Device().SaveStacker(5, Line.PunchFile);
    if (Line.Trace && Program.Trace() != nullptr)
      Program.Trace()->Lines().SaveToFile(TraceLogFileName);
  } catch (const std::exception& e) {
    ShowErrorBox(e.what());
    if (status == ExitHalted) status = ExitStopped;
  }
  std::fflush(stderr);
  QCoreApplication::exit(status);
}
