#include "asm/Loader.h"

#include "charsets/IBMChars.h"
#include "platform/Exception.h"

namespace {

constexpr unsigned LCAColumn = 1;
constexpr unsigned CWColumn = 8;
constexpr unsigned SWColumn = 12;
constexpr unsigned SWLength = 7;
constexpr unsigned ReadColumn = SWColumn + LoaderWordMarkSlots * SWLength;
static_assert(ReadColumn == 40 && ReadColumn + 4 == LoaderTextColumn);

std::string Address(unsigned value) {
  std::string text;
  for (uint8_t code : EncodeAddress(value))
    text += BcdToAscii(code);
  return text;
}

class TCard {
public:
  TCard() : Text(CardColumns, ' ') {}
  void Put(unsigned column, const std::string& text) {
    Text.replace(column - 1, text.size(), text);
  }
  std::string Text;
};

std::string SetWordMarks(unsigned a, unsigned b) {
  return "," + Address(a) + Address(b);
}
std::string ReadAndBranchTo1() {
  return "1" + Address(1);
}

std::string Bootstrap() {
  // Only column 1 has a word mark when this card starts; each SW marks op codes further on before
  // they are reached.
  TCard card;
  card.Put(LCAColumn, SetWordMarks(CWColumn, SWColumn));
  card.Put(CWColumn, "," + Address(SWColumn + SWLength));
  card.Put(SWColumn, SetWordMarks(SWColumn + 2 * SWLength, SWColumn + 3 * SWLength));
  card.Put(SWColumn + SWLength, SetWordMarks(ReadColumn, LoaderTextColumn));
  for (unsigned slot = 2; slot < LoaderWordMarkSlots; ++slot)
    card.Put(SWColumn + slot * SWLength, SetWordMarks(LoaderTextColumn, LoaderTextColumn));
  card.Put(ReadColumn, ReadAndBranchTo1());
  return card.Text;
}

char CardCharacter(uint8_t code, unsigned address) {
  char c = BcdToAscii(code);
  if (AsciiToBcdOf(c) != code)
    throw Exception("the character code " + std::to_string(code) + " at " + FormatAddress(address) +
                    " cannot be punched");
  return c;
}

std::string TextCard(const TAssembly& assembly, unsigned first, unsigned length) {
  TCard card;
  unsigned last = first + length - 1;
  card.Put(LCAColumn, "L" + Address(LoaderTextColumn + length - 1) + Address(last));
  bool firstHasWM = assembly.Text.at(first).WM;
  card.Put(CWColumn, firstHasWM ? "N" + Address(LoaderTextColumn) : "o" + Address(first));
  std::vector<unsigned> marks;
  std::string text;
  for (unsigned ad = first; ad <= last; ++ad) {
    const TAsmCell& cell = assembly.Text.at(ad);
    if (cell.WM && ad != first) marks.push_back(ad);
    text += CardCharacter(cell.Code, ad);
  }
  while (marks.size() < LoaderWordMarks)
    marks.push_back(LoaderTextColumn);
  for (unsigned slot = 0; slot < LoaderWordMarkSlots; ++slot)
    card.Put(SWColumn + slot * SWLength, SetWordMarks(marks[2 * slot], marks[2 * slot + 1]));
  card.Put(ReadColumn, ReadAndBranchTo1());
  card.Put(LoaderTextColumn, text);
  return card.Text;
}

} // namespace

std::vector<std::string> BuildDeck(const TAssembly& assembly) {
  std::vector<std::string> deck{Bootstrap()};
  const auto& text = assembly.Text;
  if (!text.empty() &&
      (text.begin()->first <= AsmLoadAreaEnd || text.rbegin()->first > AsmMaxAddress))
    throw Exception("program text outside 81-15999");
  if (assembly.Start == 0 || assembly.Start > AsmMaxAddress)
    throw Exception("start address out of range");

  // Each run of consecutive positions is cut into cards; a card holds as many characters as its
  // text columns and its SW instructions allow.
  for (auto it = text.begin(); it != text.end();) {
    unsigned first = it->first, length = 0, marks = 0;
    while (it != text.end() && it->first == first + length && length < LoaderTextLength) {
      if (it->second.WM && length > 0) {
        if (marks == LoaderWordMarks) break;
        ++marks;
      }
      ++length;
      ++it;
    }
    deck.push_back(TextCard(assembly, first, length));
  }

  TCard last;
  last.Put(LCAColumn, "/" + Address(assembly.Start) + Address(CardColumns));
  deck.push_back(last.Text);
  deck.insert(deck.end(), assembly.DataCards.begin(), assembly.DataCards.end());
  return deck;
}
