#pragma once
// Test support for scripts: a host that records what scripts ask of the console and the display,
// a context that runs a script's statements on the test's own thread, and a folder for script
// files.
#include "scripts/OCLDisplay.h"
#include "scripts/OCLScripter.h"
#include "scripts/ScriptHost.h"
#include "support/MachineFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

struct TCommand {
  unsigned Code;
  long Argument;
  bool Posted;
  bool operator==(const TCommand&) const = default;
};

// Records the console commands (the status updates of the wait step counted apart), the shows and
// hides of the display and the script errors. Any thread.
class TRecordingHost : public TScriptHost {
public:
  void ConsoleCommand(unsigned code, long argument, bool posted) override {
    std::function<void(unsigned, long)> hook;
    {
      std::lock_guard guard(Lock);
      if (code == 1)
        ++Waits;
      else
        Commands.push_back({code, argument, posted});
      hook = OnCommand;
    }
    Changed.notify_all();
    if (hook) hook(code, argument);
  }
  void ShowDisplay(bool show) override {
    std::function<void()> hook;
    {
      std::lock_guard guard(Lock);
      Shows.push_back(show);
      if (show) hook = OnShow;
    }
    if (hook) hook();
  }
  void ScriptFailed(const std::string& message, const std::string& file, unsigned line) override {
    {
      std::lock_guard guard(Lock);
      Failures.push_back(message);
      FailureLines.push_back(line);
    }
    Changed.notify_all();
  }

  unsigned WaitCount() {
    std::lock_guard guard(Lock);
    return Waits;
  }
  // Blocks until the script thread has entered its wait step more than `seen` times. Fails the
  // test instead of hanging when that never happens.
  void AwaitWaitsAbove(unsigned seen) {
    std::unique_lock guard(Lock);
    ASSERT_TRUE(Changed.wait_for(guard, std::chrono::seconds(60), [&] { return Waits > seen; }))
        << "the script thread never came to wait";
  }
  std::vector<TCommand> TakeCommands() {
    std::lock_guard guard(Lock);
    return std::exchange(Commands, {});
  }
  std::vector<std::string> TakeFailures() {
    std::lock_guard guard(Lock);
    return std::exchange(Failures, {});
  }

  std::mutex Lock;
  std::condition_variable Changed;
  unsigned Waits = 0;
  std::vector<TCommand> Commands;
  std::vector<bool> Shows;
  std::vector<std::string> Failures;
  std::vector<unsigned> FailureLines;
  // Run on the script thread after a command or a show is recorded.
  std::function<void(unsigned, long)> OnCommand;
  std::function<void()> OnShow;
};

// A tape device that records its requests and patches.
class TTapeCollector : public TCollector {
public:
  intptr_t HandlePatch(const TTapePatch& p) override {
    Patches.push_back({p.Unit, p.Position, p.Value});
    return 0;
  }
  struct TPatch {
    uint16_t Unit;
    int32_t Position;
    uint16_t Value;
    bool operator==(const TPatch&) const = default;
  };
  std::vector<TPatch> Patches;
};

// Runs a script's statements on the test's thread: EXEC and waits are recorded, not carried out.
class TDirectContext : public TScriptContext {
public:
  TScriptHost& Host() override { return Recorder; }
  TOCLDisplay& Display() override { return Lines; }
  void Exec(const std::string& file, const TScriptParams& params) override {
    ExecFile = file;
    ExecParams = params;
  }
  void RequestStart() override { StartRequested = true; }
  uint64_t StateChanged(TOCLScripter&) override { return ++Tickets; }
  bool Interrupted() override { return false; }

  TRecordingHost Recorder;
  TOCLDisplay Lines;
  std::string ExecFile;
  TScriptParams ExecParams;
  bool StartRequested = false;
  uint64_t Tickets = 0;
};

// The message of the script error that running text raises ("no error" if none).
inline std::string ScriptErrorOf(TScriptContext* context, const std::string& text,
                                 unsigned* line = nullptr) {
  TOCLScripter script(context);
  try {
    script.LoadText("TEST.OCL", text);
    while (script.State() == ScriptRunning)
      script.Run();
  } catch (const EScriptError& e) {
    if (line != nullptr) *line = e.Line;
    return e.what();
  }
  return "no error";
}

// A fresh folder for script files, removed at the end.
class TScriptFolder {
public:
  TScriptFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "ocl-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("no temporary folder");
    Path = pattern;
  }
  ~TScriptFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(Path, ignored);
  }
  // Writes name with text; returns the full name.
  std::string Write(const std::string& name, const std::string& text) const {
    const std::string full = (Path / name).string();
    std::ofstream(full, std::ios::binary) << text;
    return full;
  }
  std::string Name(const std::string& name) const { return (Path / name).string(); }

  std::filesystem::path Path;
};
