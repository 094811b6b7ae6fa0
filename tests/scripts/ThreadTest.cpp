// The script thread: scripts loaded, run, waiting and woken, EXEC and its callers, Cancel, errors,
// the wake-up protocol under stress, and a window thread that never waits for the script thread.
#include "core/Registers.h"
#include "scripts/OCLThread.h"
#include "support/MachineSettings.h"
#include "tests/scripts/ScriptSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {
class ScriptThreadTest : public ::testing::Test {
protected:
  void SetUp() override { ResetMachineSettings(); }
  void TearDown() override {
    Thread.StopThread();
    ResetMachineSettings();
  }

  // Loads the script and returns once the thread has come to wait again.
  void Load(const std::string& file, TScriptParams params = {}) {
    const unsigned seen = Host.WaitCount();
    if (params[0].empty()) params[0] = file;
    Thread.LoadScript(file, params);
    Host.AwaitWaitsAbove(seen);
  }
  // Runs action (a wake, a cancel) and returns once the thread has come to wait again.
  template <class F> void Then(F&& action) {
    const unsigned seen = Host.WaitCount();
    action();
    Host.AwaitWaitsAbove(seen);
  }
  // Returns once no script is left and the thread waits.
  void AwaitIdle() {
    for (;;) {
      const unsigned seen = Host.WaitCount();
      if (Thread.Idle()) return;
      Host.AwaitWaitsAbove(seen);
      if (::testing::Test::HasFatalFailure()) return;
    }
  }
  std::vector<long> Switches() {
    std::vector<long> on;
    for (const TCommand& c : Host.TakeCommands())
      if (c.Code == 22) on.push_back(c.Argument);
    return on;
  }

  TScriptFolder Folder;
  TRecordingHost Host;
  TOCLDisplay Display;
  TOCLThread Thread{Host, Display};
};
} // namespace

TEST_F(ScriptThreadTest, StartWaitsForTheProcessorAndResumes) {
  Load(Folder.Write("S.OCL", "SWITCH A ON START SWITCH B ON"));
  EXPECT_EQ(Thread.CurrentState(), ScriptWaiting);
  Then([&] { EXPECT_TRUE(Thread.Wake()); });
  // The console is asked to press Start when the thread goes to wait, posted.
  EXPECT_EQ(Host.TakeCommands(),
            (std::vector<TCommand>{{22, 1, false}, {15, 0, true}, {22, 2, false}}));
  EXPECT_EQ(Thread.CurrentState(), ScriptNone);
  EXPECT_TRUE(Thread.Idle());
  EXPECT_FALSE(Thread.Wake()) << "no wait is armed";
}

TEST_F(ScriptThreadTest, NameWithoutExtensionGetsOCL) {
  Folder.Write("PLAIN.OCL", "SWITCH C ON");
  Load(Folder.Name("PLAIN"));
  EXPECT_EQ(Switches(), std::vector<long>{3});
}

TEST_F(ScriptThreadTest, LoadFailuresThrowAndChangeNothing) {
  EXPECT_THROW(Thread.LoadScript(Folder.Name("MISSING.OCL"), {}), Exception);
  try {
    Thread.LoadScript(Folder.Write("BAD.OCL", "\n\tDECK"), {});
    FAIL() << "loaded a script whose first token is in error";
  } catch (const EScriptError& e) {
    EXPECT_STREQ(e.what(), "Invalid character: \"\t\"");
    EXPECT_EQ(e.Line, 2u);
  }
  EXPECT_EQ(Thread.CurrentState(), ScriptNone);
  EXPECT_TRUE(Thread.Idle());
}

TEST_F(ScriptThreadTest, ErrorEndsTheScriptWithItsLine) {
  Load(Folder.Write("E.OCL", "SWITCH A ON\nGOTO NOWHERE\nSWITCH B ON"));
  EXPECT_EQ(Switches(), std::vector<long>{1});
  EXPECT_EQ(Host.TakeFailures(), std::vector<std::string>{"Label not found: NOWHERE"});
  EXPECT_EQ(Host.FailureLines, std::vector<unsigned>{2});
  EXPECT_EQ(Thread.CurrentState(), ScriptNone);
}

TEST_F(ScriptThreadTest, ExecRunsTheScriptWithItsParametersThenTheCaller) {
  const std::string sub =
      Folder.Write("SUB.OCL", "DISPLAY &0 + '|' + &1 + '|' + &2 + '|' + &3 + '|' + &4 SWITCH C ON");
  Load(Folder.Write("MAIN.OCL", "SWITCH A ON EXEC '" + sub + "'('a', 2 , 'c') SWITCH D ON"));
  EXPECT_EQ(Display.PlainText(), sub + "|a|2|c|\n");
  EXPECT_EQ(Thread.CurrentState(), ScriptWaiting);
  Then([&] { EXPECT_TRUE(Thread.Wake(Display.Snapshot().Ticket)); });
  EXPECT_EQ(Switches(), (std::vector<long>{1, 3, 4}));
  EXPECT_EQ(Thread.CurrentState(), ScriptNone);
}

TEST_F(ScriptThreadTest, ExecWithoutParametersGivesAnEmptyZero) {
  const std::string sub = Folder.Write("SUB.OCL", "DISPLAY '<' + &0 + '>'");
  Load(Folder.Write("MAIN.OCL", "EXEC '" + sub + "'"));
  EXPECT_EQ(Display.PlainText(), "<>\n");
}

TEST_F(ScriptThreadTest, CancelEndsOnlyTheExecutedScript) {
  const std::string sub = Folder.Write("SUB.OCL", "DISPLAY 'sub' SWITCH C ON");
  Load(Folder.Write("MAIN.OCL", "EXEC '" + sub + "' SWITCH D ON"));
  const TDisplaySnapshot shown = Display.Snapshot();
  Then([&] { Thread.CancelScript(shown.Script); });
  EXPECT_EQ(Switches(), std::vector<long>{4});
  EXPECT_EQ(Thread.CurrentState(), ScriptNone);
  // A Cancel for a script that is gone changes nothing.
  Load(Folder.Write("WAIT.OCL", "DISPLAY 'w' SWITCH E ON"));
  // Taken in the wait step, which the thread enters again: wait for that before the wake, or the
  // wake's own return to the wait step could be taken for it.
  Then([&] { Thread.CancelScript(shown.Script); });
  EXPECT_TRUE(Switches().empty());
  Then([&] { EXPECT_TRUE(Thread.Wake()); });
  EXPECT_EQ(Switches(), std::vector<long>{5});
}

TEST_F(ScriptThreadTest, CancelOfTheFirstScriptLeavesNone) {
  Load(Folder.Write("MAIN.OCL", "DISPLAY 'main' SWITCH A ON"));
  Then([&] { Thread.CancelScript(Display.Snapshot().Script); });
  EXPECT_TRUE(Switches().empty());
  EXPECT_EQ(Thread.CurrentState(), ScriptNone);
  EXPECT_TRUE(Thread.Idle());
}

TEST_F(ScriptThreadTest, ErrorInAnExecutedScriptLetsTheCallerContinue) {
  const std::string sub = Folder.Write("SUB.OCL", "SWITCH B ON\nRETURN");
  Load(Folder.Write("MAIN.OCL", "EXEC '" + sub + "' SWITCH D ON"));
  EXPECT_EQ(Host.TakeFailures(), std::vector<std::string>{"No previous CALL"});
  EXPECT_EQ(Switches(), (std::vector<long>{2, 4}));
}

TEST_F(ScriptThreadTest, ExecOfAMissingFileEndsTheCaller) {
  Load(Folder.Write("MAIN.OCL", "EXEC '" + Folder.Name("NONE.OCL") + "' SWITCH D ON"));
  EXPECT_EQ(Host.TakeFailures().size(), 1u);
  EXPECT_TRUE(Switches().empty());
  EXPECT_EQ(Thread.CurrentState(), ScriptNone);
}

// A script that EXECs itself without end is stopped by a script error, not by memory.
TEST_F(ScriptThreadTest, ExecNestingIsBounded) {
  const std::string self = Folder.Name("SELF.OCL");
  Folder.Write("SELF.OCL", "EXEC '" + self + "'");
  Load(self);
  const std::vector<std::string> failures = Host.TakeFailures();
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_NE(failures[0].find("Too many nested EXEC"), std::string::npos) << failures[0];
  EXPECT_EQ(Thread.CurrentState(), ScriptNone);
}

// The text held for the scripts that wait for an EXEC is bounded: a script that EXECs itself
// shares one copy of its text with all its callers, and different scripts beyond the bound end
// with a script error.
TEST_F(ScriptThreadTest, ExecTextIsSharedAndBounded) {
  Thread.MaxHeldText = 100000;
  const std::string self = Folder.Name("SELF.OCL");
  Folder.Write("SELF.OCL", "EXEC '" + self + "'\n* " + std::string(10000, 'x'));
  Load(self);
  std::vector<std::string> failures = Host.TakeFailures();
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_NE(failures[0].find("Too many nested EXEC"), std::string::npos) << failures[0];

  const std::string second = Folder.Name("SECOND.OCL");
  Folder.Write("SECOND.OCL", "SWITCH B ON\n* " + std::string(60000, 'y'));
  Load(
      Folder.Write("FIRST.OCL", "EXEC '" + second + "' SWITCH A ON\n* " + std::string(60000, 'x')));
  failures = Host.TakeFailures();
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_NE(failures[0].find("would hold"), std::string::npos) << failures[0];
  EXPECT_EQ(Switches(), std::vector<long>{}) << "neither script runs on";
  AwaitIdle();
}

// A name is looked up as given, with ".OCL" added when it has no extension, and without regard to
// case when no file has it exactly: EXEC upper-cases a word.
TEST_F(ScriptThreadTest, ScriptNamesIgnoreCaseWhenTheExactNameIsMissing) {
  Folder.Write("sub.OCL", "");
  Folder.Write("low.ocl", "");
  Folder.Write("PLAIN", "");
  Folder.Write("BOTH", "");
  Folder.Write("BOTH.OCL", "");
  Folder.Write("Exact.OCL", "");
  Folder.Write("EXACT.OCL", "");
  struct TCase {
    const char* Name;
    const char* Found;
  } cases[] = {
      {"SUB", "sub.OCL"},     {"sub", "sub.OCL"},         {"LOW", "low.ocl"},
      {"low", "low.ocl"},     {"PLAIN", "PLAIN"},         {"BOTH", "BOTH.OCL"},
      {"Exact", "Exact.OCL"}, {"exact.ocl", "EXACT.OCL"}, {"NONE", "NONE.OCL"},
      {"none.x", "none.x"},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(ScriptFileName(Folder.Name(c.Name)), Folder.Name(c.Found)) << c.Name;
  Folder.Write("run.ocl", "SWITCH E ON");
  Load(Folder.Write("MAIN.OCL", "EXEC '" + Folder.Name("RUN") + "'"));
  EXPECT_EQ(Switches(), std::vector<long>{5});
}

TEST_F(ScriptThreadTest, OptionAndContinue) {
  Load(Folder.Write("O.OCL", "DISPLAY 'MOUNT TAPE' + CRLF + OPTION('DONE') + CRLF + OPTION('QUIT')"
                             "\nIF OPTNUM = 2 SWITCH B ON\nDISPLAY 'next'\nIF OPTNUM = 0 SWITCH A "
                             "ON"));
  EXPECT_FALSE(Display.Snapshot().ContinueVisible);
  EXPECT_EQ(Display.OptionCount(), 2);
  Then([&] {
    Display.ChosenOption = 2;
    EXPECT_TRUE(Thread.Wake(Display.Snapshot().Ticket));
  });
  Then([&] {
    Display.ChosenOption = 0; // as every show of the window does
    EXPECT_TRUE(Thread.Wake(Display.Snapshot().Ticket));
  });
  EXPECT_EQ(Switches(), (std::vector<long>{2, 1}));
}

// An answer to a wait that has ended cannot end a later wait.
TEST_F(ScriptThreadTest, StaleWakeIsDropped) {
  Load(Folder.Write("S.OCL", "DISPLAY 'x' START SWITCH A ON"));
  const uint64_t shownFor = Display.Snapshot().Ticket;
  Then([&] { EXPECT_TRUE(Thread.Wake()); }); // the processor stopped: any wait ends
  EXPECT_EQ(Thread.CurrentState(), ScriptWaiting);
  EXPECT_FALSE(Thread.Wake(shownFor)) << "Continue of the old display ended the START";
  EXPECT_EQ(Thread.CurrentState(), ScriptWaiting);
  Then([&] { EXPECT_TRUE(Thread.Wake()); });
  EXPECT_EQ(Switches(), std::vector<long>{1});
}

TEST_F(ScriptThreadTest, AbortEndsAnEndlessLoopBetweenStatements) {
  Load(Folder.Write("L.OCL", "SWITCH A ON START\n:L GOTO L"));
  Thread.Wake(); // into the loop, which never waits
  Then([&] { Thread.AbortScripts(); });
  EXPECT_EQ(Thread.CurrentState(), ScriptNone);
  EXPECT_TRUE(Thread.Idle());
}

TEST_F(ScriptThreadTest, AbortResetsTheDisplayColours) {
  Load(Folder.Write("C.OCL", "BCOLOUR RED DISPLAY 'x'"));
  EXPECT_EQ(Display.Snapshot().Background, ColourRed);
  Then([&] { Thread.AbortScripts(); });
  EXPECT_EQ(Display.Snapshot().Background, ColourInfoBk);
  EXPECT_EQ(Host.Shows.back(), false) << "the discarded script hides its window";
}

// The window thread's calls return while the script thread is held inside a statement; what
// they ask is done once the statement is over, between two statements.
TEST_F(ScriptThreadTest, WindowThreadNeverWaitsForTheScriptThread) {
  std::mutex gate;
  std::condition_variable opened;
  bool held = false, open = false;
  Host.OnCommand = [&](unsigned code, long argument) {
    if (code != 22 || argument != 1) return;
    std::unique_lock guard(gate);
    held = true;
    opened.notify_all();
    opened.wait(guard, [&] { return open; });
  };
  Thread.LoadScript(Folder.Write("HELD.OCL", "SWITCH A ON SWITCH B ON"), {});
  {
    std::unique_lock guard(gate);
    opened.wait(guard, [&] { return held; });
  }
  // The script thread is inside SWITCH A and stays there until the gate opens.
  Thread.AbortScripts();
  Thread.LoadScript(Folder.Write("NEXT.OCL", "SWITCH C ON"), {});
  EXPECT_FALSE(Thread.Wake());
  Thread.CancelScript(12345);
  EXPECT_EQ(Thread.CurrentState(), ScriptRunning);
  EXPECT_FALSE(Thread.Idle());
  Then([&] {
    std::lock_guard guard(gate);
    open = true;
    opened.notify_all();
  });
  EXPECT_EQ(Switches(), (std::vector<long>{1, 3})) << "SWITCH B ran after the abort";
  EXPECT_EQ(Thread.CurrentState(), ScriptNone);
}

// Every wake that answers an armed wait is taken, whether it comes before the script thread has
// blocked (from inside the press of Start, on the script thread itself), or from another thread
// at any moment after.
TEST_F(ScriptThreadTest, NoWakeIsLost) {
  constexpr int Starts = 300;
  std::string text;
  for (int i = 0; i < Starts; ++i)
    text += "START\n";
  text += "SWITCH G ON\n";
  const std::string file = Folder.Write("MANY.OCL", text);

  std::atomic<int> accepted{0};
  // Before the thread blocks: the wake comes from the press itself.
  Host.OnCommand = [&](unsigned code, long) {
    if (code == 15 && Thread.Wake()) ++accepted;
  };
  Thread.LoadScript(file, {});
  AwaitIdle();
  EXPECT_EQ(accepted.load(), Starts);
  EXPECT_EQ(Switches(), std::vector<long>{7});

  // From another thread, racing the thread on its way to block.
  std::mutex lock;
  std::condition_variable pressed;
  int presses = 0;
  bool done = false;
  Host.OnCommand = [&](unsigned code, long) {
    if (code != 15) return;
    std::lock_guard guard(lock);
    ++presses;
    pressed.notify_all();
  };
  accepted = 0;
  std::thread waker([&] {
    int answered = 0;
    std::unique_lock guard(lock);
    while (answered < Starts) {
      pressed.wait(guard, [&] { return presses > answered || done; });
      if (done) break;
      guard.unlock();
      if (answered % 3 == 0) std::this_thread::yield();
      // Armed before the press is posted: taken at the first try.
      if (!Thread.Wake()) ADD_FAILURE() << "a wake for an armed wait was refused";
      ++accepted;
      ++answered;
      guard.lock();
    }
  });
  Thread.LoadScript(file, {});
  AwaitIdle();
  {
    std::lock_guard guard(lock);
    done = true;
    pressed.notify_all();
  }
  waker.join();
  EXPECT_EQ(accepted.load(), Starts);
  EXPECT_EQ(Switches(), std::vector<long>{7});
  EXPECT_EQ(Thread.CurrentState(), ScriptNone);
}
