// Placeholder entry point until the console lands: runs a small program placed in storage.
#include "charsets/IBMChars.h"
#include "core/CPU.h"
#include "core/Storage.h"

#include <cstdio>

int main() {
  CoreSize = 4000;
  CoreClear();
  ResetProcessorState();
  State = Running;
  try {
    RunLoop();
  } catch (const E1401Exception& e) {
    std::printf("%s%u\n", e.what(), e.Address);
  }
  return 0;
}
