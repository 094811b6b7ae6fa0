#include "console/ProgramNames.h"

std::string ProgramDirectory;
std::string ProgramBaseName;

void SetProgramNames(const std::string& programFile) {
  size_t slash = programFile.find_last_of('/');
  std::string name = slash == std::string::npos ? programFile : programFile.substr(slash + 1);
  ProgramDirectory = slash == std::string::npos ? "./" : programFile.substr(0, slash + 1);
  ProgramBaseName = name.substr(0, name.find('.'));
}

std::string SettingsFileName() {
  return ProgramDirectory + ProgramBaseName + ".INI";
}
