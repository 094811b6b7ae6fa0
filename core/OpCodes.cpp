#include "core/OpCodes.h"

#include "charsets/IBMChars.h"
#include "core/CPU.h"
#include "core/Exceptions.h"
#include "core/Instructions.h"

namespace {
std::string InvalidOpcodeText() {
  return std::string("Invalid Opcode: \"") + BcdToAscii(OpCode) + "\" ($" + HexByte(OpCode) +
         ") at ";
}
} // namespace

void ExecInvalidOpcode() {
  RaiseProcessCheck(InvalidOpcodeText(), InstrAddr);
}
void TraceInvalidOpcode() {
  TraceText(InvalidOpcodeText());
}
