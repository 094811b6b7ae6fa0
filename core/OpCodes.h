#pragma once
// The op-code table: one row per internal code, naming the instruction's execute and trace
// routines. Codes that are no instruction raise the invalid op-code error.
#include <cstdint>

struct TOpCode {
  const char* Mnemonic; // empty for an invalid code
  void (*Execute)();
  void (*Trace)(); // appends the instruction's text to the pending trace line
};

extern const TOpCode OpCodeTable[64];
