#pragma once
// Scripts in batch mode: no console and no display window. The console's commands are carried out
// on the machine itself, DISPLAY and IARCHECK text goes to stdout, Continue is taken at once, an
// OPTION list takes the next of the given answers (or Cancel when none is left, with a note on
// stderr), and a script error goes to stderr with the script's name and line.
//
// Threads: the host is called on the script thread; RunBatchScript on the batch run's thread.
#include "scripts/ScriptHost.h"

#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class TMachine;
class TOCLDisplay;
class TOCLThread;

class TBatchScriptHost : public TScriptHost {
public:
  // out: where display text goes (stdout); errors: where notes and script errors go (stderr).
  TBatchScriptHost(TMachine& machine, TOCLDisplay& display, std::vector<int> answers,
                   std::FILE* out = stdout, std::FILE* errors = stderr);
  void SetThread(TOCLThread* thread) { Thread = thread; }

  void ConsoleCommand(unsigned code, long argument, bool posted) override;
  void ShowDisplay(bool show) override;
  void ScriptFailed(const std::string& message, const std::string& scriptFile,
                    unsigned line) override;
  void DeviceCheck(const std::string& message) override;

  // Script errors reported so far.
  unsigned Failures() const { return FailureCount; }

private:
  TMachine& Machine;
  TOCLDisplay& Display;
  TOCLThread* Thread = nullptr;
  std::vector<int> Answers;
  size_t NextAnswer = 0;
  std::FILE* Out;
  std::FILE* Errors;
  unsigned FailureCount = 0;
};

struct TBatchScriptResult {
  bool Failed = false;   // a script ended with a script error, or the first did not load
  bool TimedOut = false; // the limit passed first; the processor was stopped, the scripts ended
};

// Runs the script file (parameter 0 its name) until the last script has ended and the processor
// has stopped, or limit has passed, or stopRequested says so (looked at every few tenths of a
// second; then the processor is stopped and the scripts ended as at a time-out).
TBatchScriptResult RunBatchScript(TMachine& machine, const std::string& fileName,
                                  const std::vector<int>& answers,
                                  std::optional<std::chrono::milliseconds> limit,
                                  const std::function<bool()>& stopRequested);
