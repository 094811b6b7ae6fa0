// TAVRO, the IBM 1401 emulator. Batch mode runs here, without the window toolkit; the windowed
// program is tavro-gui (beside this one, or in libexec/tavro when installed), which this one
// becomes when windows are wanted.
#include "app/Batch.h"
#include "machine/CommandLine.h"
#include "platform/Display.h"
#include "scripts/OCLScripter.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {
// The running program's file, which names the settings and control files beside it.
std::string ProgramFile(const char* argv0) {
  char path[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length > 0) return std::string(path, static_cast<size_t>(length));
  return argv0;
}

// tavro-gui beside this program (the build folder), else where it is installed.
std::string GuiProgramFile(const std::string& programFile) {
  const std::string folder = programFile.substr(0, programFile.find_last_of('/') + 1);
  const std::string beside = folder + "tavro-gui";
  const std::string installed = folder + TAVRO_GUI_FROM_BIN "/tavro-gui";
  return access(beside.c_str(), X_OK) != 0 && access(installed.c_str(), X_OK) == 0 ? installed
                                                                                   : beside;
}

// Replaces this process with tavro-gui; returns only when that failed.
int RunWindows(const std::string& programFile, int argc, char** argv) {
  const std::string gui = GuiProgramFile(programFile);
  std::vector<char*> arguments;
  arguments.push_back(const_cast<char*>(gui.c_str()));
  std::string option = "--program-file=" + programFile;
  arguments.push_back(option.data());
  for (int i = 1; i < argc; ++i)
    arguments.push_back(argv[i]);
  arguments.push_back(nullptr);
  execv(gui.c_str(), arguments.data());
  std::fprintf(stderr, "tavro: cannot start the windowed program %s: %s\n", gui.c_str(),
               std::strerror(errno));
  return ExitUsage;
}

// A file named on the command line must be there and be a file; whether it can be read is
// found when it is loaded.
bool UsableFile(const std::string& name) {
  struct stat info {};
  if (stat(name.c_str(), &info) != 0) {
    std::fprintf(stderr, "tavro: %s: %s\n", name.c_str(),
                 errno == ENOENT ? "no such file" : std::strerror(errno));
    return false;
  }
  if (!S_ISREG(info.st_mode)) {
    std::fprintf(stderr, "tavro: %s: not a file\n", name.c_str());
    return false;
  }
  return true;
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
  if (!line.File.empty()) {
    // A script is looked for as loading it will: ".OCL" added, the case of the name ignored
    // where no file has it exactly.
    const std::string file = IsDeckName(line.File) ? line.File : ScriptFileName(line.File);
    if (!UsableFile(file)) return ExitUsage;
  }
  const std::string programFile = ProgramFile(argv[0]);
  if (!line.Batch && !HaveDisplay()) {
    std::fprintf(stderr, "tavro: no display found; running in batch mode\n");
    line.Batch = true;
  }
  if (!line.Batch) return RunWindows(programFile, argc, argv);
  int status;
  try {
    status = RunBatch(line, programFile);
  } catch (const std::exception& e) {
    // What the run could not do without (memory, a thread for the processor) ends it with a
    // message, as any other stop, rather than with an abort.
    std::fprintf(stderr, "tavro: %s\n", e.what());
    status = ExitStopped;
  }
  std::fflush(nullptr);
  std::_Exit(status);
}
