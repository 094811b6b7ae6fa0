#pragma once
// Storage written and read as text, for tests and benchmarks: '^' puts a word mark on the character
// after it; every other character is a host character of the internal set (MapChars).
#include "charsets/IBMChars.h"
#include "core/Storage.h"

#include <string>
#include <string_view>

// Stores text from address on: characters and word marks. Positions not named keep theirs.
inline void PutStorage(unsigned address, std::string_view text) {
  bool wm = false;
  for (char c : text) {
    if (c == '^') {
      wm = true;
      continue;
    }
    CoreWriteBoth(address++, wm, AsciiToBcdOf(c));
    wm = false;
  }
}

// Storage from..to in the same notation.
inline std::string StorageText(unsigned from, unsigned to) {
  std::string text;
  for (unsigned ad = from; ad <= to; ++ad) {
    uint16_t cell = Core[ad].load();
    if (cell & CellWM) text += '^';
    text += BcdToAscii(static_cast<uint8_t>(cell & CellCode));
  }
  return text;
}

// The three-character storage form of an address, as host characters; index 1-3 puts the zone of
// that index register on the tens character.
inline std::string Addr(unsigned value, unsigned index = 0) {
  unsigned zoneU = value / 4000, zoneH = value % 4000 / 1000, low = value % 1000;
  auto ch = [](unsigned digit, unsigned zone) {
    return BcdToAscii(static_cast<uint8_t>((digit == 0 ? 10 : digit) + zone * 16));
  };
  return {ch(low / 100, zoneH), ch(low / 10 % 10, index), ch(low % 10, zoneU)};
}
