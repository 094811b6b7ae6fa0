#pragma once
// The settings file: the start-up script, the core size and the check of reads from never-written
// core positions.
//
//   [Operation]     StartupScript (default "PowerOn.OCL"), CoreInitCheck (default 0),
//                   PowerOn (an older key, removed whenever the settings are stored)
//   [Core Storage]  Size (default 1400)
#include "platform/IniFile.h"

#include <string>

struct TSettings {
  std::string StartupScript = "PowerOn.OCL";
  bool CoreInitCheck = false;
  int Size = 1400;
};

TSettings ReadSettings(const TIniFile& file);

// Stores the settings; a size of 0 (none chosen) leaves the stored size as it is. Raises
// Exception when the file cannot be written.
void WriteSettings(TIniFile& file, const std::string& startupScript, bool coreInitCheck,
                   unsigned size);

// The sizes the configuration dialog offers.
inline constexpr unsigned CoreSizes[] = {1400, 2000, 4000, 8000, 12000, 16000};
