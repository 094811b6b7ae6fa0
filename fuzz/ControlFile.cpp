// The Character Map Control file lookups, for a deck name and for the card codes. Input: the card
// file name up to the first newline, then the control file. A lookup either fails with an
// Exception or leaves a mapping of at most 64 characters active, and every alternate it gives
// reads as a character of that mapping.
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
  }
  if (MappingString.Get().size() > 64) std::abort();
  for (TCardCode code : {TCardCode::SimH, TCardCode::SimHOld}) {
    MappingString = BasicMinChars;
    try {
      for (const TAlternate& a : LookupCardCode(cmc, code))
        if (MappingString.Get().find(a.To) == std::string::npos) std::abort();
    } catch (const Exception&) {
    }
    if (MappingString.Get().size() > 64) std::abort();
  }
  return 0;
}
