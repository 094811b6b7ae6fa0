#pragma once
// The program's windows by role, in the order the program creates them.
enum class TWindowId {
  Console,
  CoreDisplay,
  CharMap,
  Trace,
  Reader,
  Printer,
  Tape,
  ScriptDisplay,
  ScriptEditor,
  About,
  Config,
  Count
};
