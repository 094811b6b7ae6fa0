// tavro-gui: the windowed emulator, which tavro becomes when windows are wanted. Its first
// argument names tavro's own file (--program-file=PATH), after which the settings and control
// files beside it are named.
#include "app/CommandLine.h"
#include "app/Program.h"
#include "app/RunControl.h"
#include "console/Fonts.h"
#include "platform/QtDialogs.h"

#include <QApplication>

#include <cstdio>
#include <string>
#include <vector>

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

  std::vector<std::string> arguments;
  if (!line.File.empty()) arguments.push_back(line.File);
  TProgram program(std::move(arguments), programFile);
  program.Start(true);
  TRunControl run(program, line);
  // Queued behind the console's first activation, which Start has queued.
  QMetaObject::invokeMethod(
      &run, [&run] { run.Begin(); }, Qt::QueuedConnection);
  int status = program.Run();
  program.Shutdown();
  return status;
}
