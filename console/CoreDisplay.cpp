#include "console/CoreDisplay.h"

#include "charsets/IBMChars.h"
#include "core/Storage.h"

#include <algorithm>

std::string CoreRuler() {
  std::string ruler(100, '.');
  for (unsigned pos = 6; pos <= 96; pos += 10)
    ruler[pos - 1] = '^';
  for (unsigned d = 1; d <= 9; ++d) {
    ruler[10 * d - 1] = static_cast<char>('0' + d);
    ruler[10 * d] = '0';
  }
  ruler[0] = '0';
  return ruler;
}

int CoreScrollMaximum(unsigned coreSize, int visibleRows) {
  return std::max(static_cast<int>(coreSize / 100) - visibleRows, 5);
}

std::string CoreReadoutText(unsigned address, uint16_t cell) {
  uint8_t code = static_cast<uint8_t>(cell & CellCode);
  return " " + std::to_string(address) + "=\"" + BcdToAscii(code) + "\"" +
         ((cell & CellWM) != 0 ? "+WM" : "") + " ($" + HexByte(code) + ") ";
}
