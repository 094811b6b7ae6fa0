#pragma once
// The program directory and base name, computed once at start-up. The settings file, the
// Character Map Control file and the trace window's Save hint are named with them.
#include <string>

// Window thread writes them once, before any window exists; read-only afterwards.
extern std::string ProgramDirectory; // ends with the path separator
extern std::string ProgramBaseName;  // file name without directory, cut before its first "."

// From the program file's full name: "/opt/tavro/TAVRO.EXE" gives "/opt/tavro/" and "TAVRO".
void SetProgramNames(const std::string& programFile);

// ProgramDirectory + ProgramBaseName + ".INI".
std::string SettingsFileName();
