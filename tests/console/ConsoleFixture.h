#pragma once
// The whole program on the test's thread: the windows, the processor thread, the first
// activation. Each test runs in a fresh temporary directory, which is also the program's
// directory (so the settings file is <dir>/TAVRO.INI) and the current directory (TAVRO.LOG).
//
// Storage text notation: '^' puts a word mark on the character after it; every other character is
// a host character of the internal set.
#include "app/Program.h"
#include "charsets/IBMChars.h"
#include "console/ConfigForm.h"
#include "console/CoreForm.h"
#include "console/IBMTrace.h"
#include "console/MainForm.h"
#include "core/CPU.h"
#include "core/Registers.h"
#include "core/Storage.h"
#include "core/Trace.h"
#include "gui/Messages.h"
#include "gui/WindowRegistry.h"
#include "machine/Machine.h"
#include "platform/Dialogs.h"
#include "scripts/ScriptControls.h"
#include "support/EventLoop.h"
#include "support/MachineSettings.h"
#include "support/StorageText.h"

#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

// Message boxes, recorded instead of shown.
class TBoxRecorder {
public:
  TBoxRecorder() {
    SetMessageBoxPresenter([this](const std::string& text, const std::string&, TMsgDlgType,
                                  unsigned, unsigned defaultButton) {
      Texts.push_back(text);
      return defaultButton;
    });
  }
  ~TBoxRecorder() { SetMessageBoxPresenter(nullptr); }
  std::vector<std::string> Texts;
};

// Script controls that know no script and count the processor's stops the console has handled.
class TStopCounter : public TScriptControls {
public:
  bool ScriptEnabled() override { return false; }
  void ScriptClick() override {}
  void OpenScriptClick() override {}
  void EditScriptClick() override {}
  void AbortScripts() override {}
  void ProcessorSuspended() override { ++Stops; }
  void StartupScript(const std::vector<std::string>&, const std::string&) override {}
  int Stops = 0;
};

class ProgramTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(Dir.isValid());
    OldDirectory = QDir::currentPath();
    QDir::setCurrent(Dir.path());
  }

  void TearDown() override {
    if (Program) Program->Shutdown();
    Program.reset();
    RestartMessages();
    QDir::setCurrent(OldDirectory);
    ResetMachineSettings();
    ReaderDevice = nullptr;
    PrinterDevice = nullptr;
    TapeDevice = nullptr;
    ResetProcessorState();
  }

  std::string ProgramFile() const { return Dir.filePath(QStringLiteral("TAVRO")).toStdString(); }
  std::string SettingsPath() const {
    return Dir.filePath(QStringLiteral("TAVRO.INI")).toStdString();
  }

  // Creates the program's threads and windows, and runs the console's first activation.
  void Start(std::vector<std::string> arguments = {}) {
    Program = std::make_unique<TProgram>(std::move(arguments), ProgramFile());
    Program->Start();
    Console().SetScriptControls(&Stops);
    Console().FormActivate();
  }

  // Runs action, then the window thread's events until the console has handled the processor's
  // next stop.
  template <class F> bool UntilStopped(F action) {
    int before = Stops.Stops;
    action();
    return WaitFor([&] { return Stops.Stops > before; });
  }

  TMainForm& Console() { return *Program->Console(); }
  TCoreForm& Core() { return *FindForm<TCoreForm>(TWindowId::CoreDisplay); }
  TTraceForm& Trace() { return *FindForm<TTraceForm>(TWindowId::Trace); }
  TConfigForm& Config() { return *FindForm<TConfigForm>(TWindowId::Config); }

  std::string Status() { return Console().LAStatus->text().toStdString(); }

  static void Put(unsigned address, std::string_view text) { PutStorage(address, text); }

  // As the card read-punch's Load leaves the machine: State InitialCard, Start enabled.
  void CardLoaded() {
    State = InitialCard;
    Console().UpdateStatus();
  }

  static std::string ReadFile(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  QTemporaryDir Dir;
  QString OldDirectory;
  TStopCounter Stops;
  std::unique_ptr<TProgram> Program;
};

// The program started, as the operator finds it.
class ConsoleTest : public ProgramTest {
protected:
  void SetUp() override {
    ProgramTest::SetUp();
    Start();
  }
};
