// tavro-gui: the windowed emulator, which tavro becomes when windows are wanted. Its first
// argument names tavro's own file (--program-file=PATH), after which the settings and control
// files beside it are named.
#include "app/Program.h"
#include "gui/Fonts.h"
#include "machine/CommandLine.h"
#include "platform/QtDialogs.h"

#include <QApplication>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

namespace {
// SIGTERM, SIGINT and SIGHUP end the program as PwrOff would, so that the print file is written:
// the handler only writes to a pipe, whose other end the event loop watches.
int SignalPipe[2] = {-1, -1};

void OnStopSignal(int) {
  const char byte = 1;
  [[maybe_unused]] const ssize_t written = write(SignalPipe[1], &byte, 1);
}

void EndOnStopSignals() {
  if (pipe(SignalPipe) != 0) return;
  auto* notifier = new QSocketNotifier(SignalPipe[0], QSocketNotifier::Read, qApp);
  QObject::connect(notifier, &QSocketNotifier::activated, qApp, [] { QCoreApplication::exit(0); });
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  for (int signal : {SIGTERM, SIGINT, SIGHUP})
    sigaction(signal, &action, nullptr);
}
} // namespace

int main(int argc, char** argv) {
  std::vector<std::string> words(argv + 1, argv + argc);
  std::string programFile;
  const std::string programOption = "--program-file=";
  if (!words.empty() && words.front().rfind(programOption, 0) == 0) {
    programFile = words.front().substr(programOption.size());
    words.erase(words.begin());
  }
  TCommandLine line;
  try {
    line = ParseCommandLine(words);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tavro: %s\nTry 'tavro --help'.\n", e.what());
    return 2;
  }

  QApplication application(argc, argv);
  QApplication::setStyle(QStringLiteral("Fusion"));
  QApplication::setQuitOnLastWindowClosed(false);
  InstallQtMessageBoxes();
  InstallFontSubstitutes();
  EndOnStopSignals();

  std::vector<std::string> arguments;
  if (!line.File.empty()) arguments.push_back(line.File);
  static TProgram* Running = nullptr;
  TProgram program(std::move(arguments), programFile);
  Running = &program;
  // The toolkit ends the process itself when its display goes away: the print is saved then too.
  std::atexit([] {
    if (Running != nullptr) Running->SaveOutput();
  });
  program.Start(true);
  // Queued behind the console's first activation, which Start has queued.
  QMetaObject::invokeMethod(
      qApp, [&program, &line] { program.Begin(line); }, Qt::QueuedConnection);
  int status = program.Run();
  program.Shutdown();
  Running = nullptr;
  return status;
}
