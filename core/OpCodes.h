#pragma once
// The op-code table: one row per internal code, naming the instruction's execute and trace
// routines. Codes that are no instruction raise the invalid op-code error.
#include <array>
#include <cstdint>

struct TOpCode {
  const char* Mnemonic; // empty for an invalid code
  void (*Execute)();
  void (*Trace)(); // appends the instruction's text to the pending trace line
};

extern const TOpCode OpCodeTable[64];

// The execute routines the run loop calls while nothing is watched or traced: the table's, with
// the hot forms of A, S, C and MCE in place of the routines that would choose them each time.
extern const std::array<void (*)(), 64> PlainExecuteTable;
