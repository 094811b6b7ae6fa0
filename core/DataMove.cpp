#include "core/CPU.h"
#include "core/Instructions.h"
#include "core/Exceptions.h"

void ExecMCW() { RaiseProcessCheck("Unimplemented instruction at ", InstrAddr); }
void TraceMCW() {}
void ExecLCA() { RaiseProcessCheck("Unimplemented instruction at ", InstrAddr); }
void TraceLCA() {}
void ExecMZ() { RaiseProcessCheck("Unimplemented instruction at ", InstrAddr); }
void TraceMZ() {}
void ExecMN() { RaiseProcessCheck("Unimplemented instruction at ", InstrAddr); }
void TraceMN() {}
void ExecMCS() { RaiseProcessCheck("Unimplemented instruction at ", InstrAddr); }
void TraceMCS() {}
void ExecSW() { RaiseProcessCheck("Unimplemented instruction at ", InstrAddr); }
void TraceSW() {}
void ExecCW() { RaiseProcessCheck("Unimplemented instruction at ", InstrAddr); }
void TraceCW() {}
void ExecCS() { RaiseProcessCheck("Unimplemented instruction at ", InstrAddr); }
void TraceCS() {}
void ExecMA() { RaiseProcessCheck("Unimplemented instruction at ", InstrAddr); }
void TraceMA() {}
void ExecNOP() { RaiseProcessCheck("Unimplemented instruction at ", InstrAddr); }
void TraceNOP() {}
