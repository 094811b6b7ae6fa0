#pragma once
// The windowed emulator's start and end.
//
// Start: the program names; the machine (machine/Machine.h) with its processor thread, created
// suspended before any window exists; the windows, its views, created in a fixed order (console,
// core display, character set processor, trace display, card read-punch, printer, tape units,
// script display, script editor, about box, configuration dialog), the visible ones shown. Once
// the message loop runs, the console's first activation sets the machine up.
//
// End: closing the console ends the message loop. ShutdownMessages releases every worker thread
// blocked in a send (an error box) and makes later sends return at once, so the processor thread
// can be stopped even while it runs; the print list is written to "TAVRO.PRN"; then the windows are
// destroyed, last created first, and the machine last.
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

struct TCommandLine;
class TMachine;
class TMainForm;
class TReaderForm;
class TPrinterForm;
class TTraceForm;
class TScriptSubsystem;

// Qt wants a private runtime folder and complains on stderr when there is none: gives it one when
// XDG_RUNTIME_DIR is unset. Before the application object exists.
void ProvideRuntimeFolder();

class TProgram {
public:
  // arguments: the command line without the program name. programFile names the settings file
  // and the like (see ProgramNames.h); empty means the running program's file.
  explicit TProgram(std::vector<std::string> arguments, std::string programFile = {});
  ~TProgram();
  TProgram(const TProgram&) = delete;
  TProgram& operator=(const TProgram&) = delete;

  // Window thread, once the application object exists. Without showWindows (batch mode) the
  // windows are created but never shown.
  void Start(bool showWindows = true);
  // After the console's first activation (queue it behind Start): what the command line asks, as
  // the operator would do it: the machine's settings, the tapes, the outputs saved at the end;
  // a card deck put into the hopper, loaded and started in Run mode; the time-out, which stops
  // the processor and ends the program with ExitTimedOut.
  void Begin(const TCommandLine& line);
  // The message loop, until the console is closed or the time-out; the exit status.
  int Run();
  void Shutdown();
  // Saves the machine's output (the print file, the punch file and the trace the command line
  // asked for, the tapes written and still mounted), once: at the end, or when the program is
  // ended from outside (its display gone), where the windows can no longer be destroyed.
  void SaveOutput();

  TMachine& Machine() const { return *TheMachine; }
  TMainForm* Console() const { return MainForm; }
  TReaderForm* Reader() const { return ReaderForm; }
  TPrinterForm* Printer() const { return PrinterForm; }
  TTraceForm* Trace() const { return TraceForm; }
  TScriptSubsystem* Scripts() const { return ScriptSubsystem.get(); }
  // In creation order.
  const std::vector<std::unique_ptr<QWidget>>& Windows() const { return Created; }

private:
  void Add(std::unique_ptr<QWidget> window, bool visible);

  std::vector<std::string> Arguments;
  std::string ProgramFile;
  std::unique_ptr<TMachine> TheMachine;
  std::unique_ptr<TScriptSubsystem>
      ScriptSubsystem; // the script thread, before any window and after all
  std::vector<std::unique_ptr<QWidget>> Created;
  std::vector<QWidget*> Visible;
  TMainForm* MainForm = nullptr;
  TReaderForm* ReaderForm = nullptr;
  TPrinterForm* PrinterForm = nullptr;
  TTraceForm* TraceForm = nullptr;
  bool Running = false;
  bool OutputSaved = false;
  bool TimedOut = false;
};
