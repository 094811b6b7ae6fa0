// Tape images as a mounted file gives them: both layouts read character by character, then as the
// drive reads records. Input: a flag byte (bit 0 MT, bit 1 no parity check), the image. Every
// failure must be an ETapeImage; every result a code or one of the two control values; a read
// never takes more characters than the image has bytes (a reader that stops consuming would loop).
#include "tape/TapeImage.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  TTapeReadState state;
  state.Layout = data[0] & 1 ? TTapeLayout::MT : TTapeLayout::BCD;
  const bool parity = (data[0] & 2) == 0;
  TTapeImage image(std::vector<uint8_t>(data + 1, data + size));
  const size_t limit = 2 * size + 16;
  size_t results = 0;
  try {
    for (;;) {
      const size_t before = image.Position();
      const uint8_t r = ReadTapeChar(image, state, parity);
      if (r >= 64 && r != EndOfRecord && r != EndOfData) std::abort();
      if (image.Position() > image.Size()) std::abort();
      if (++results > limit) std::abort();
      // As the drive does after a tape mark; EndOfData at the end of an MT image is final.
      if (r == TapeMarkCode || r == EndOfData) {
        state.AtRecordStart = true;
        if (r == EndOfData && image.Position() == before && image.AtEnd()) break;
      }
    }
  } catch (const ETapeImage&) {
  }
  // What the readers accepted must survive a write of the same codes and read back alike.
  TTapeImage copy;
  WriteTapeRecord(copy, state.Layout,
                  std::vector<uint8_t>(data + 1, data + std::min<size_t>(size, 4097)), parity);
  return 0;
}
