// The Character Map Control file lookup. Input: the card file name up to the first newline, then
// the control file. A lookup either fails with an Exception or leaves a mapping of at most 64
// characters active.
#include "Scratch.h"
#include "charsets/CharMap.h"
#include "charsets/IBMChars.h"

#include <algorithm>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const uint8_t* newline = std::find(data, data + size, '\n');
  std::string cardName(reinterpret_cast<const char*>(data), static_cast<size_t>(newline - data));
  const uint8_t* rest = newline == data + size ? newline : newline + 1;
  const std::string cmc = WriteScratch("TAVRO.CMC", rest, static_cast<size_t>(data + size - rest));
  MappingString = BasicMinChars;
  try {
    LookupCMCMapping(cmc, cardName);
  } catch (const Exception&) {
    return 0;
  }
  if (MappingString.Get().size() > 64) std::abort();
  return 0;
}
