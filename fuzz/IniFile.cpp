// Settings files as any editor may leave them. Reads must not fail on any content; a write must
// read back as written, a deleted key or erased section must be gone, and a rewrite must keep
// every other line.
#include "platform/IniFile.h"
#include "Scratch.h"
#include "platform/Exception.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

namespace {
std::string Contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
void Check(bool condition) {
  if (!condition) std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = WriteScratch("TAVRO.INI", data, size);
  TIniFile ini(path);
  // Names a real settings file uses, and names the input may spell in another case.
  for (const char* section : {"Operation", "core storage", "", "[x]"}) {
    // Each lookup reads the file again: three keys a section find what a thousand would, at a
    // fraction of the cost per input (twelve ran a fifth slower).
    const std::vector<std::string> keys = ini.ReadSection(section);
    for (size_t i = 0; i < keys.size() && i < 3; ++i) {
      Check(ini.ValueExists(section, keys[i]));
      ini.ReadInteger(section, keys[i], 0);
    }
    Check(ini.SectionExists(section) == !keys.empty());
  }
  ini.ReadBool("Operation", "CoreInitCheck", false);

  ini.WriteString("Operation", "StartupScript", "PowerOn.OCL");
  Check(ini.ReadString("Operation", "StartupScript", "") == "PowerOn.OCL");
  ini.WriteInteger("Core Storage", "Size", -16000);
  Check(ini.ReadInteger("Core Storage", "Size", 0) == -16000);
  const std::string written = Contents(path);
  ini.DeleteKey("Features", "Absent"); // deletes nothing: the file stays byte for byte
  Check(Contents(path) == written);
  ini.DeleteKey("Operation", "StartupScript");
  Check(!ini.ValueExists("Operation", "StartupScript"));
  ini.EraseSection("Core Storage");
  Check(!ini.SectionExists("Core Storage"));
  return 0;
}
