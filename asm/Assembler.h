#pragma once
// A two-pass assembler for 1401 programs, in the spirit of Autocoder.
//
// Source lines: an optional label starting in column 1, a mnemonic, operands separated by commas
// (A-address, B-address, d-character), and a comment after ";". A line with "*" in column 1 is a
// comment. Pass 1 sizes every statement and defines the labels (an EQU may refer forward); pass 2
// evaluates the operands and encodes the program text into an image of storage. The literal pool
// is placed where END stands. Lines after END are data cards, passed through untouched.
//
// Labels: an instruction's label names its op code; the label of a field (DCW, DC, DS, DSA, a
// literal) names its rightmost (units) position, where 1401 instructions address a field.
//
// Addresses are encoded in the machine's three-character form: the hundreds character's zone counts
// thousands (A 1000, B 2000, AB 3000), the units character's zone counts four-thousands (A 4000,
// B 8000, AB 12000), and the tens character's zone selects an index register (A X1, B X2, AB X3).
#include "core/Codes.h" // EncodeAddress, the three codes of an address field

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// One storage position: an internal character code and its word mark.
struct TAsmCell {
  uint8_t Code = 0;
  bool WM = false;
  bool operator==(const TAsmCell&) const = default;
};

struct TAsmMessage {
  unsigned Line; // source line number
  std::string Text;
  bool Warning = false;
};

// One line of the listing: a source line, or a literal of the pool (Number 0).
struct TAsmLine {
  unsigned Number = 0;
  std::string Source;
  int Location = -1; // the address the line stands for, -1 when none
  std::vector<TAsmCell> Code;
  bool Instruction = false;
};

struct TAssembly {
  std::map<unsigned, TAsmCell> Text; // the program text by address; positions not loaded are absent
  unsigned Start = 0;                // where the loader branches to
  std::vector<std::string> DataCards;
  std::vector<TAsmLine> Lines;
  std::vector<TAsmMessage> Messages; // errors and warnings, in line order
  std::map<std::string, unsigned> Symbols;

  bool Failed() const;
};

constexpr unsigned AsmMaxAddress = 15999;
// Programs are loaded by cards read into 1-80, so no program text may be placed there.
constexpr unsigned AsmLoadAreaEnd = 80;
// Where assembly starts without ORG: behind the print area 201-332.
constexpr unsigned AsmDefaultOrigin = 333;

// features: the optional processor features the program may use (core/Features.h); the
// mnemonics of the others are refused (M and D multiply-divide, MCM move-record, BBE bit-test).
TAssembly Assemble(const std::vector<std::string>& source, uint8_t features = 0);

// The listing: location, generated characters (a word mark is shown as "^" before its character),
// the source line; errors and warnings under the line they belong to; the symbol table at the end.
std::vector<std::string> FormatListing(const TAssembly& assembly);

// Host characters of the internal set with "^" before each character that carries a word mark.
std::string ShowCells(const std::vector<TAsmCell>& cells);
