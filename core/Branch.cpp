#include "core/CPU.h"
#include "core/Instructions.h"
#include "core/Exceptions.h"

void ExecB() { RaiseProcessCheck("Unimplemented instruction at ", InstrAddr); }
void TraceB() {}
void ExecBWZ() { RaiseProcessCheck("Unimplemented instruction at ", InstrAddr); }
void TraceBWZ() {}
void ExecH() { RaiseProcessCheck("Unimplemented instruction at ", InstrAddr); }
void TraceH() {}
void ExecSAR() { RaiseProcessCheck("Unimplemented instruction at ", InstrAddr); }
void TraceSAR() {}
void ExecSBR() { RaiseProcessCheck("Unimplemented instruction at ", InstrAddr); }
void TraceSBR() {}
