#include "app/RunControl.h"

#include "app/Program.h"
#include "console/IBMTrace.h"
#include "console/MainForm.h"
#include "core/Features.h"
#include "core/Registers.h"
#include "machine/ConsoleLogic.h"
#include "machine/Machine.h"
#include "platform/Dialogs.h"
#include "unitrecord/IBM1402.h"

#include <exception>

namespace {
void ConsoleCommand(WPARAM code, LPARAM argument = 0) {
  SendMessage(ConsoleWindow.load(), WM_CONSOLECOMMAND, code, argument);
}
} // namespace

TRunControl::TRunControl(TProgram& program, TCommandLine line)
    : Program(program), Line(std::move(line)) {}

void TRunControl::Begin() {
  if (Line.CoreSize) ConsoleCommand(CmdCoreSize, static_cast<LPARAM>(*Line.CoreSize));
  for (char letter : Line.Switches)
    ConsoleCommand(CmdSwitchOn, letter - 'A' + 1);
  if (Line.Turbo) ConsoleCommand(*Line.Turbo ? CmdTurboOn : CmdTurboOff);
  if (Line.Trace && Program.Trace() != nullptr) Program.Trace()->SetInstructionTrace(true);
  TTapeUnits& tapes = Program.Machine().Tapes();
  for (const auto& [unit, fileName] : Line.Tapes)
    OperateDevice(
        tapes, [&, unit = unit, &fileName = fileName] { tapes.MountForWriting(unit, fileName); });
  // After the first activation, which applied the stored features: the command line's stand.
  if (Line.Features) SetFeatures(*Line.Features);
  ChooseCardCode(Line.CardCode);

  if (IsDeckName(Line.File) && Program.Reader() != nullptr) {
    // As the operator would; a deck that cannot be read is reported in the error box, once, and
    // nothing runs.
    TReaderForm& reader = *Program.Reader();
    try {
      reader.PBDeckClick();
    } catch (const std::exception& e) {
      ShowErrorBox(e.what());
      return;
    }
    reader.PBLoadClick();
    if (State == InitialCard) ConsoleCommand(CmdPressStart);
  }
}
