// OCL scripts as anyone may write them: every statement parsed and checked, none carried out, and
// a label searched for through the whole file. Any input must end in a script error or the end of
// the file, never a crash or a hang; an error names a line of the file.
#include "scripts/OCLScripter.h"

#include <cstdlib>
#include <string>

namespace {
void Check(bool condition) {
  if (!condition) std::abort();
}

// A line ends at LF, at CR LF or at a CR alone, as the script reader counts them.
unsigned LineCount(const std::string& text) {
  unsigned lines = 1;
  for (size_t i = 0; i < text.size(); ++i)
    if (text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n')))
      ++lines;
  return lines;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  TScriptParams params;
  params[0] = "FUZZ";
  params[1] = "12";
  params[2] = "$1F";

  TOCLScripter script(nullptr);
  script.ParseOnly = true;
  script.Params = params;
  try {
    script.LoadText("FUZZ.OCL", text);
    // Each EXEC ends a run of the loop; every statement moves on, so the runs are bounded.
    for (size_t runs = 0; script.State() == ScriptRunning; ++runs) {
      Check(runs <= size + 1);
      script.Run();
    }
    Check(script.State() == ScriptEnded);
  } catch (const EScriptError& e) {
    Check(e.Line >= 1 && e.Line <= LineCount(text));
  }

  TOCLScripter search(nullptr);
  try {
    search.LoadText("FUZZ.OCL", text);
    search.FindLabel("again");
  } catch (const EScriptError&) {
  }
  return 0;
}
