#include "charsets/IBMChars.h"

#include <cstdio>

std::string FormatAddress(unsigned address) {
  char text[16];
  std::snprintf(text, sizeof text, "%05u", address);
  return text;
}

std::string HexByte(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "%02X", value & 0xFF);
  return text;
}
