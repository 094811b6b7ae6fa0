#pragma once
// What scripts need of the program around the machine: the console's commands, the script
// display window, and the operator's attention for a script error. The windowed program sends
// these to its console and display window (ScriptWindows.h); batch mode carries them out itself
// (ScriptBatch.h); tests record them.
//
// Threads: called on the script thread, never on the window thread.
#include <cstdint>
#include <string>

class TScriptHost {
public:
  virtual ~TScriptHost() = default;

  // A console command (machine/ConsoleLogic.h); posted ones return at once, sent ones when the
  // console has carried them out.
  virtual void ConsoleCommand(unsigned code, long argument, bool posted) = 0;
  // Show (true) or hide the script display window, as WM_SCRIPTDISPLAY does: ChosenOption := 0,
  // Continue shown as the display says. Posted: returns at once.
  virtual void ShowDisplay(bool show) = 0;
  // A script error or other failure that ends a script: the message, the script's file and the
  // line; returns when the operator has dismissed it.
  virtual void ScriptFailed(const std::string& message, const std::string& scriptFile,
                            unsigned line) = 0;
  // A statement's device request stopped the machine with a machine check (a tape file that
  // cannot be mounted, say). The console shows it in its status line; batch mode, which has none
  // until the run ends, says so at once.
  virtual void DeviceCheck(const std::string& message) { (void)message; }
};
