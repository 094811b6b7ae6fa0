#include "console/Settings.h"

namespace {
const std::string Operation = "Operation";
const std::string CoreStorage = "Core Storage";
} // namespace

TSettings ReadSettings(const TIniFile& file) {
  TSettings s;
  s.StartupScript = file.ReadString(Operation, "StartupScript", s.StartupScript);
  s.CoreInitCheck = file.ReadBool(Operation, "CoreInitCheck", s.CoreInitCheck);
  s.Size = file.ReadInteger(CoreStorage, "Size", s.Size);
  return s;
}

void WriteSettings(TIniFile& file, const std::string& startupScript, bool coreInitCheck,
                   unsigned size) {
  file.DeleteKey(Operation, "PowerOn");
  file.WriteString(Operation, "StartupScript", startupScript);
  file.WriteBool(Operation, "CoreInitCheck", coreInitCheck);
  if (size != 0) file.WriteInteger(CoreStorage, "Size", static_cast<int>(size));
}
