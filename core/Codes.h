#pragma once
// The character codes the processor and the assembler name, each named once from the host
// character that stands for it, and the zone and digit bits of a code. Constants only: any thread.
#include "charsets/IBMChars.h"

#include <array>
#include <cstdint>

// The code of a host character, at compile time: CodeOf('A') is A's code.
constexpr uint8_t CodeOf(char c) {
  return AsciiToBcd[static_cast<unsigned char>(c)];
}

// A code's zone bits (B 32, A 16) and digit bits.
inline constexpr uint8_t ZoneBits = 0x30, DigitBits = 0x0F;
inline constexpr uint8_t ZoneA = 0x10, ZoneB = 0x20, ZoneAB = 0x30;

inline constexpr uint8_t CodeBlank = CodeOf(' ');
inline constexpr uint8_t CodeZero = CodeOf('0');
inline constexpr uint8_t CodeComma = CodeOf(',');
inline constexpr uint8_t CodeMinus = CodeOf('-');
inline constexpr uint8_t CodeAsterisk = CodeOf('*');
inline constexpr uint8_t CodeAmpersand = CodeOf('&');
inline constexpr uint8_t CodeRecordMark = CodeOf('r');
inline constexpr uint8_t CodeGroupMark = CodeOf('g');
// The hundreds character of a unit address (%xx).
inline constexpr uint8_t CodeUnitAddress = CodeOf('%');

// The d-characters of a branch on the compare indicators.
inline constexpr uint8_t CodeUnequal = CodeOf('/'), CodeEqual = CodeOf('S'), CodeLow = CodeOf('T'),
                         CodeHigh = CodeOf('U');

// The code of a decimal digit: zero is not 0 (the blank) but CodeZero.
constexpr uint8_t DigitCode(unsigned digit) {
  return static_cast<uint8_t>(digit == 0 ? CodeZero : digit);
}

// The three characters (hundreds, tens, units) of an address below 16000: its thousands in the
// zones of the hundreds (1000-3000) and of the units (4000-12000), the number of an index register
// (1-3) in the zone of the tens. What the processor stores and the assembler writes alike.
constexpr std::array<uint8_t, 3> EncodeAddress(unsigned value, unsigned index = 0) {
  const unsigned low = value % 1000;
  return {static_cast<uint8_t>(DigitCode(low / 100) | value % 4000 / 1000 << 4),
          static_cast<uint8_t>(DigitCode(low / 10 % 10) | index << 4),
          static_cast<uint8_t>(DigitCode(low % 10) | value / 4000 << 4)};
}

static_assert(CodeBlank == 0 && CodeZero == 10 && CodeOf('9') == 9 && CodeGroupMark == 63);
static_assert(EncodeAddress(15999) == std::array<uint8_t, 3>{CodeOf('I'), 9, CodeOf('I')});
