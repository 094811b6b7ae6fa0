#pragma once
// Failures of the emulated machine. The processor thread catches them at the end of a burst:
// an EProcessCheck stops the machine with a machine check, and the stop message becomes the
// message followed by Address in plain decimal (hence messages ending in " at ", " by ").
#include "platform/Exception.h"

#include <cstdint>

class E1401Exception : public Exception {
public:
  E1401Exception(const std::string& message, uint16_t address)
      : Exception(message), Address(address) {}
  uint16_t Address;
};

// A machine check of the processor or of storage.
class EProcessCheck : public E1401Exception {
public:
  using E1401Exception::E1401Exception;
};

// An input/output check raised by a device.
class EIOCheck : public E1401Exception {
public:
  using E1401Exception::E1401Exception;
};

// The operator's Stop taken inside a long instruction (multiply, divide), which is abandoned where
// it stands: not a failure of the machine, so the state stays the operator's halt.
class EInstructionCut {};

[[noreturn]] void RaiseProcessCheck(const std::string& message, uint16_t address);
[[noreturn]] void RaiseIOCheck(const std::string& message, uint16_t address);
