// The processor on arbitrary storage: random characters and word marks, a random start, random
// indicators and switches, run for a bounded number of instructions with Fetch and
// ExecuteInstruction on this thread. Only the machine's own checks (E1401Exception) may stop it;
// any other exception, a crash or a sanitizer report is a finding.
//
// No device exists here: the device handles are null, and a request sent to a null handle is
// ignored, so device instructions return at once (fuzz/run gives every input a time limit, which a
// blocked request would exceed). Nor is there a trace log: trace lines are dropped.
//
// Input: byte 0 the core size (with the features off; at most 1,400 traced), byte 1 indicators and
// settings (bit 6: every optional feature on, bit 7: the last-card indicator), byte 2 sense
// switches, bytes 3-4 the start address, then one byte per storage position from 1 up: bits 0-5 the
// character, bit 6 the word mark, bit 7 "never written" (for the uninitialised-storage check).
#include "core/CPU.h"
#include "core/DeviceRequest.h"
#include "core/Exceptions.h"
#include "core/Features.h"
#include "core/Registers.h"
#include "core/Storage.h"
#include "core/Trace.h"
#include "support/MachineSettings.h"

#include <cstdlib>

namespace {
constexpr unsigned MaxInstructions = 2000;
constexpr uint16_t Sizes[] = {1400, 2000, 4000, 8000, 12000, 16000};
// Multiply and divide run until word marks and zones end their fields, as on the 1401: without
// them one divide over 1,400 positions takes a second here, about 99 subtractions of the divisor
// per dividend digit, so the inputs with the features on spent nearly all of the fuzzer's time in
// a few instructions. They get a storage smaller than any the machine offers (the processor knows
// no size but the one it checks addresses against), which still holds the index registers and
// fields of every length up to the bound that ends them; the sizes themselves are the others'.
// At 400 positions a 277-byte input with several such divides took 16 s, near the time limit of a
// loaded machine; the work grows with the square of the fields, so 200 keeps it to a few seconds.
constexpr uint16_t FeatureSize = 200;
// A traced edit writes its whole edit word at every step, so its trace grows with the square of
// the word: over 16,000 positions without a word mark, 256 million characters for one instruction
// and 5 s here. A program may loop over such edits, too: 4,000 positions and 2,000 instructions
// took 15 s in a run and 53 s alone. Traced inputs get the smallest storage the machine offers and
// a hundred instructions, at most 200 million characters of trace.
constexpr uint16_t TracedSize = 1400;
constexpr unsigned TracedInstructions = 100;

// Only positions below the last input's size can have been written: the rest is still clear.
unsigned Dirty = MaxCoreSize;

void Reset() {
  CoreSize = static_cast<uint16_t>(Dirty);
  CoreClear();
  ResetProcessorState();
  ClearPendingTrace();
  ResetMachineSettings();
  Turbo = true;
  EndOfReelInd = false;
  TapeErrorInd = false;
  ChrsTransferred = 0;
  PrinterLineCount = 0;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  for (auto* device : {&ReaderDevice, &PrinterDevice, &TapeDevice})
    if (device->load() != nullptr) std::abort();
  if (TraceLog.load() != nullptr) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 5) return 0;
  Reset();
  const uint8_t flags = data[1];
  for (unsigned s = 0; s < 7; ++s)
    SenseSwitch[s] = (data[2] >> s) & 1;
  EqualInd = flags & 1;
  LowInd = flags & 2;
  OverflowInd = flags & 4;
  TraceInstructions = flags & 8;
  TraceDetails = flags & 16;
  const bool features = (flags & 64) != 0;
  SetFeatures(features ? AllFeatures : NoFeatures);
  LastCardInd = (flags & 128) != 0;
  unsigned size16 = features ? FeatureSize : Sizes[data[0] % 6];
  unsigned instructions = MaxInstructions;
  if (TraceInstructions) {
    if (size16 > TracedSize) size16 = TracedSize;
    instructions = TracedInstructions;
  }
  Dirty = size16;
  CoreSize = static_cast<uint16_t>(size16);
  for (unsigned ad = 1; ad < size16 && 4 + ad < size; ++ad) {
    const uint8_t byte = data[4 + ad];
    if ((byte & 0x80) == 0) CoreWriteBoth(ad, (byte & 0x40) != 0, byte & 0x3F);
  }
  CoreInitCheck = (flags & 32) != 0;
  IAR = static_cast<uint16_t>((data[3] << 8 | data[4]) % size16);
  State = Running;
  try {
    for (unsigned n = 0; n < instructions && State == Running; ++n) {
      Fetch();
      ExecuteInstruction();
    }
  } catch (const E1401Exception&) {
  }
  ClearPendingTrace();
  return 0;
}
