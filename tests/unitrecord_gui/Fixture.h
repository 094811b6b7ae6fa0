#pragma once
// The unit record windows on the test's thread, which is the window thread, as views of a machine
// of their own. Card files go to a fresh directory, which also stands for the program directory.
#include "charsets/CharMapForm.h"
#include "gui/Messages.h"
#include "gui/WindowRegistry.h"
#include "machine/Machine.h"
#include "support/EventLoop.h"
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
    Machine = std::make_unique<TMachine>(Files.Path("TAVRO.CMC"), ProgramDirectory());
    UseCMCFile = false;
    CharMapForm = std::make_unique<TCharMapForm>(Machine->CharMap(), Machine->Reader().Lock());
  }
  void TearDown() override {
    CharMapForm.reset();
    Machine.reset();
    ConsoleWindow = nullptr;
    Turbo = false;
    MappingString = BasicMinChars;
    MachineTest::TearDown();
  }

  std::string ProgramDirectory() const { return Files.Root().string() + "/"; }

  TTempDir Files;
  TConsoleStub Console;
  std::unique_ptr<TMachine> Machine;
  std::unique_ptr<TCharMapForm> CharMapForm;
};
