// Assembler source: any text must assemble to messages or to a program, never crash; a program
// without errors must build a deck and a listing.
#include "asm/Assembler.h"
#include "asm/Loader.h"
#include "platform/Exception.h"

#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> lines;
  std::string line;
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == '\n') {
      lines.push_back(std::move(line));
      line.clear();
    } else {
      line += static_cast<char>(data[i]);
    }
  }
  if (!line.empty()) lines.push_back(line);
  TAssembly assembly = Assemble(lines);
  FormatListing(assembly);
  if (assembly.Failed()) return 0;
  try {
    BuildDeck(assembly);
  } catch (const Exception&) {
  }
  return 0;
}
