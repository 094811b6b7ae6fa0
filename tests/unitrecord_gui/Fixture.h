#pragma once
// The unit record windows on the test's thread, which is the window thread, with storage and
// registers as a bare machine has them. Card files go to a fresh directory, which also stands for
// the program directory.
#include "charsets/CharMapForm.h"
// Before the machine: its storage array Core would be shadowed by the window id of that name.
#include "console/WindowRegistry.h"
#include "support/MachineFixture.h"
#include "unitrecord/Support.h"

#include <QCoreApplication>
#include <QThread>

#include <chrono>
#include <functional>
#include <memory>

// Stands in for the console: records the commands it is sent.
class TConsoleStub : public TMessageTarget {
public:
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM) override {
    if (msg == WM_CONSOLECOMMAND) Commands.push_back(static_cast<unsigned>(wParam));
    return 0;
  }
  std::vector<unsigned> Commands;
};

class WindowTest : public MachineTest {
protected:
  void SetUp() override {
    MachineTest::SetUp();
    MappingString = BasicMinChars;
    UseCMCFile = false;
    ConsoleWindow = &Console;
    CharMapForm = std::make_unique<TCharMapForm>(Files.Path("TAVRO.CMC"));
  }
  void TearDown() override {
    CharMapForm.reset();
    ConsoleWindow = nullptr;
    Turbo = false;
    MappingString = BasicMinChars;
    MachineTest::TearDown();
  }

  std::string ProgramDirectory() const { return Files.Root().string() + "/"; }

  // Runs the window thread's events until done() holds; false when it has not after `limit`.
  static bool WaitFor(const std::function<bool()>& done,
                      std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      QCoreApplication::processEvents();
      QThread::msleep(1);
    }
    QCoreApplication::processEvents();
    return true;
  }

  TTempDir Files;
  TConsoleStub Console;
  std::unique_ptr<TCharMapForm> CharMapForm;
};
