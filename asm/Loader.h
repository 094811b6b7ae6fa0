#pragma once
// The self-loading deck of an assembled program.
//
// The Load key clears positions 1-80, sets a word mark at 1, reads card 1 into 1-80 and starts at
// 1. A card read keeps the word marks of 1-80, so every card after the first is executed with the
// word marks the first one set: all loader cards share one layout of instructions.
//
//   column  1-7   L aaa bbb   LCA: move the text (A = its units column) to the program (B = units)
//           8-11  o aaa       CW: clear the word mark LCA set on the first position, when the
//                             program has none there; N aaa (NOP) otherwise
//          12-39  , aaa bbb   four SW: the other word marks of the text, two each (unused ones
//                             repeat column 44, which has its word mark anyway)
//          40-43  1 001       R: read the next card and branch to 1
//          44-80              up to 37 characters of program text, word mark on column 44
//
// Card 1 (bootstrap) has SW instructions in the same columns that set the word marks of this
// layout (8 and 12, then 19, then 26 and 33, then 40 and 44), each one before its own op code is
// fetched, and the same R at 40. Then come the text cards, in address order. The last card is
// "/ sss 080" in columns 1-7: clear 80 down to 1 (word marks included) and branch to the start
// address sss. Data cards follow it unchanged.
//
// Every card holds only characters of the internal set that read back as the code written.
#include "asm/Assembler.h"

#include <string>
#include <vector>

constexpr unsigned CardColumns = 80;
constexpr unsigned LoaderTextColumn = 44;
constexpr unsigned LoaderTextLength = CardColumns - LoaderTextColumn + 1; // 37
constexpr unsigned LoaderWordMarkSlots = 4;                               // SW instructions
constexpr unsigned LoaderWordMarks = 2 * LoaderWordMarkSlots;

// The cards of the deck: bootstrap, text cards, last card, then the data cards. Throws Exception
// when the text lies outside 81-15999 or a character cannot be written on a card.
std::vector<std::string> BuildDeck(const TAssembly& assembly);
