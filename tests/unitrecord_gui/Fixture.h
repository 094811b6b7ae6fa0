#pragma once
// The unit record windows on the test's thread, which is the window thread, with storage and
// registers as a bare machine has them. Card files go to a fresh directory, which also stands for
// the program directory.
#include "charsets/CharMapForm.h"
#include "support/EventLoop.h"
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


  TTempDir Files;
  TConsoleStub Console;
  std::unique_ptr<TCharMapForm> CharMapForm;
};
