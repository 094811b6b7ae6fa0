// QUIL's listing of an image: both layouts, every block listed as the window and --print list it,
// and Find over the blocks. Input: a flag byte (bit 0 MT), the image. The only failure allowed is
// an ETapeImage from a broken MT image; a listing must end, and its lines must all be made.
#include "dump/TapeDump.h"

#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  TTapeBlockReader reader(std::vector<uint8_t>(data + 1, data + size),
                          data[0] & 1 ? TTapeLayout::MT : TTapeLayout::BCD);
  TDumpListing listing;
  size_t characters = 0;
  try {
    while (std::optional<TTapeBlock> block = reader.ReadBlock()) {
      if (block->Text.empty() || block->Offset < 0 || static_cast<size_t>(block->Offset) >= size)
        std::abort();
      characters += block->Text.size();
      if (characters > size) std::abort(); // a block never shows more characters than bytes
      listing.Add(std::move(*block));
    }
  } catch (const ETapeImage&) {
  }
  for (size_t line = 0; line < listing.LineCount(); ++line)
    if (listing.Line(line).size() < 2) std::abort();
  if (size > 3) {
    const std::optional<size_t> found = listing.Find(std::string(1, static_cast<char>(data[1])), 0);
    if (found && *found >= listing.LineCount()) std::abort();
  }
  return 0;
}
