// TAVRO, the IBM 1401 emulator.
#include "app/CommandLine.h"
#include "app/Program.h"
#include "app/RunControl.h"
#include "console/Fonts.h"
#include "platform/Dialogs.h"
#include "platform/QtDialogs.h"

#include <QApplication>
#include <QStringList>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace {
bool HaveDisplay() {
  auto set = [](const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
  };
  return set("DISPLAY") || set("WAYLAND_DISPLAY") || set("QT_QPA_PLATFORM");
}
} // namespace

int main(int argc, char** argv) {
  std::vector<std::string> words(argv + 1, argv + argc);
  TCommandLine line;
  try {
    line = ParseCommandLine(words);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tavro: %s\nTry 'tavro --help'.\n", e.what());
    return ExitUsage;
  }
  if (line.Help) {
    std::fputs(Usage().c_str(), stdout);
    return 0;
  }
  if (line.Version) {
    std::printf("tavro %s\n", TAVRO_VERSION);
    return 0;
  }
  if (!line.File.empty() && !std::filesystem::is_regular_file(line.File)) {
    std::fprintf(stderr, "tavro: %s: no such file\n", line.File.c_str());
    return ExitUsage;
  }
  if (line.Batch && !line.File.empty() && !IsDeckName(line.File)) {
    std::fprintf(stderr,
                 "tavro: %s: OCL scripts cannot run in batch mode yet; name a card deck "
                 "(.CRD or .CDR)\n",
                 line.File.c_str());
    return ExitUsage;
  }
  if (!line.Batch && !HaveDisplay()) {
    std::fprintf(stderr, "tavro: no display found; running in batch mode\n");
    line.Batch = true;
  }
  if (line.Batch) {
    // No window is shown and no display is needed. The minimal platform loads no fonts, which
    // would take a third of a short run's time.
    setenv("QT_QPA_PLATFORM", "minimal", 1);
    SetBatchMode(true);
    ProvideRuntimeFolder();
  }

  QApplication application(argc, argv);
  QApplication::setStyle(QStringLiteral("Fusion"));
  QApplication::setQuitOnLastWindowClosed(false);
  InstallQtMessageBoxes();
  InstallFontSubstitutes();

  std::vector<std::string> arguments;
  if (!line.File.empty()) arguments.push_back(line.File);
  TProgram program(std::move(arguments));
  program.Start(!line.Batch);
  TRunControl run(program, line);
  // Queued behind the console's first activation, which Start has queued.
  QMetaObject::invokeMethod(
      &run, [&run] { run.Begin(); }, Qt::QueuedConnection);
  int status = program.Run();
  program.Shutdown();
  return status;
}
