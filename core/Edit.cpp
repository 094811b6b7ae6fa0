#include "core/CPU.h"
#include "core/Instructions.h"
#include "core/Exceptions.h"

void ExecMCE() { RaiseProcessCheck("Unimplemented instruction at ", InstrAddr); }
void TraceMCE() {}
