// Card files through the character maps: a control file and a card file, as an operator might
// hand them over. Input: a flag byte, two bytes of control file length, the control file, the
// card file. Every failure must be an Exception; a load that succeeds gives 80-column cards of
// the internal set.
#include "Scratch.h"
#include "charsets/CharMap.h"
#include "charsets/IBMChars.h"

#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const bool upperCase = data[0] & 1, useCmc = data[0] & 2;
  size_t cmcSize = std::min<size_t>(size - 3, static_cast<size_t>(data[1] << 8 | data[2]));
  const std::string cmc = WriteScratch("TAVRO.CMC", data + 3, cmcSize);
  const std::string deck = WriteScratch("DECK.CRD", data + 3 + cmcSize, size - 3 - cmcSize);

  MappingString = BasicMinChars;
  UseCMCFile = useCmc;
  TCharMap charMap(cmc);
  std::vector<std::string> cards;
  try {
    charMap.LoadCardFile(deck, cards, upperCase);
  } catch (const Exception&) {
    return 0;
  }
  for (const std::string& card : cards) {
    if (card.size() < 80) std::abort();
    for (char c : card)
      if (std::string_view(MapChars).find(c) == std::string_view::npos) std::abort();
  }
  return 0;
}
