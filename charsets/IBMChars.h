#pragma once
// The internal character code: six-bit BCD (bit weights B 32, A 16, 8, 4, 2, 1) and the host
// character that stands for each of the 64 codes. Digits 1-9 are codes 1-9, zero is 10, blank is 0.
// Shared with QUIL. Every table here is built at compile time and read by any thread.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// The internal character set: the host character by which every code is shown and stored.
// r = record mark, o = lozenge, g = group mark. The backslash (code 30) is a plain character.
inline constexpr std::string_view MapChars =
    " 1234567890#@:>  /STUVWXYZr,%=\\ -JKLMNOPQR!$*);+&ABCDEFGHI?.o(<g";
// The internal set with the less common characters blanked out.
inline constexpr std::string_view BasicMinChars =
    " 1234567890#@    /STUVWXYZr,%   -JKLMNOPQR!$*   &ABCDEFGHI?.o   ";

static_assert(MapChars.size() == 64, "Bad mapchars length");
static_assert(BasicMinChars.size() == 64, "Bad mapchars length");

namespace detail {
constexpr std::array<uint8_t, 256> BuildAsciiToBcd() {
  std::array<uint8_t, 256> table{};
  for (unsigned code = 0; code < 64; ++code)
    table[static_cast<unsigned char>(MapChars[code])] = static_cast<uint8_t>(code);
  table[static_cast<unsigned char>(' ')] = 0;
  return table;
}
} // namespace detail

// Host character to code; every character not in MapChars (lower case but r, o, g; controls;
// bytes above 127) gives 0, the blank.
inline constexpr std::array<uint8_t, 256> AsciiToBcd = detail::BuildAsciiToBcd();

inline char BcdToAscii(uint8_t code) {
  return MapChars[code & 0x3F];
}
inline uint8_t AsciiToBcdOf(char c) {
  return AsciiToBcd[static_cast<unsigned char>(c)];
}

// Decimal, padded with zeros to at least five digits: 81 gives "00081".
std::string FormatAddress(unsigned address);
// Two upper-case hexadecimal digits, as in the machine's messages ("$1F").
std::string HexByte(unsigned value);
