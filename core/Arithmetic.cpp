#include "core/CPU.h"
#include "core/Instructions.h"
#include "core/Exceptions.h"

void ExecA() { RaiseProcessCheck("Unimplemented instruction at ", InstrAddr); }
void TraceA() {}
void ExecS() { RaiseProcessCheck("Unimplemented instruction at ", InstrAddr); }
void TraceS() {}
void ExecZA() { RaiseProcessCheck("Unimplemented instruction at ", InstrAddr); }
void TraceZA() {}
void ExecZS() { RaiseProcessCheck("Unimplemented instruction at ", InstrAddr); }
void TraceZS() {}
void ExecC() { RaiseProcessCheck("Unimplemented instruction at ", InstrAddr); }
void TraceC() {}
