#include "asm/Assembler.h"

#include "charsets/IBMChars.h"
#include "core/Features.h"
#include "core/OpCodes.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <optional>

namespace {

// Operand forms of an instruction, by what follows the op code. The machine tells them apart by
// length alone: 1, 4, 7, 2, 5, 8 characters; each form is the bit of its length, as in the op-code
// table's Lengths.
enum TShape : unsigned {
  Shape0 = 1u << 1,   // op
  ShapeA = 1u << 4,   // op A
  ShapeAB = 1u << 7,  // op A B
  ShapeAd = 1u << 5,  // op A d
  ShapeABd = 1u << 8, // op A B d
  Shaped = 1u << 2    // op d
};

struct TMnemonic {
  const char* Name;
  uint8_t Op;                  // op code
  char FixedD;                 // d-character implied by an extended mnemonic, 0 when none
  unsigned Shapes;             // forms accepted in the source
  const char* OnlyD = nullptr; // a mnemonic's own restriction of the d-character
  uint8_t Feature = 0;         // the processor feature the op code needs (core/Features.h)
};

// The extended branch mnemonics; the others are the op-code table's (core/OpCodes.h).
const TMnemonic ExtendedMnemonics[] = {
    {"BCE", OpB, 0, ShapeABd},  {"BIN", OpB, 0, ShapeAd},
    {"BE", OpB, 'S', ShapeA},   {"BU", OpB, '/', ShapeA},
    {"BH", OpB, 'U', ShapeA},   {"BL", OpB, 'T', ShapeA},
    {"BAV", OpB, 'Z', ShapeA},  {"BC9", OpB, '9', ShapeA},
    {"BCV", OpB, '@', ShapeA},  {"BEF", OpB, 'K', ShapeA},
    {"BER", OpB, 'L', ShapeA},  {"BPB", OpB, 'P', ShapeA},
    {"BPCB", OpB, 'R', ShapeA}, {"BSS", OpB, 0, ShapeAd, "ABCDEFG"},
};

// Tape mnemonics, expanded into the unit-address forms of MCW (move mode, data alone), LCA (load
// mode, with word marks) and U.
struct TTapeMnemonic {
  const char* Name;
  const char* Op;
  char D;
  bool WithAddress;
};

const TTapeMnemonic TapeMnemonics[] = {
    {"RT", "MCW", 'R', true},  {"RTW", "LCA", 'R', true}, {"WT", "MCW", 'W', true},
    {"WTW", "LCA", 'W', true}, {"RWD", "U", 'R', false},  {"RUN", "U", 'U', false},
    {"WTM", "U", 'M', false},
};

const TTapeMnemonic* FindTapeMnemonic(const std::string& name) {
  for (const TTapeMnemonic& t : TapeMnemonics)
    if (name == t.Name) return &t;
  return nullptr;
}

const TMnemonic* FindMnemonic(const std::string& name) {
  static const std::vector<TMnemonic> mnemonics = [] {
    std::vector<TMnemonic> all;
    for (unsigned code = 0; code < OpCodeTable.size(); ++code) {
      const TOpCode& row = OpCodeTable[code];
      if (row.Mnemonic[0] != '\0')
        all.push_back(
            {row.Mnemonic, static_cast<uint8_t>(code), 0, row.Lengths, nullptr, row.Feature});
    }
    all.insert(all.end(), std::begin(ExtendedMnemonics), std::end(ExtendedMnemonics));
    return all;
  }();
  for (const TMnemonic& m : mnemonics)
    if (name == m.Name) return &m;
  return nullptr;
}

// The d-characters the machine accepts for an op code in a form; nullptr: any character.
const char* ValidDChars(uint8_t op, unsigned shape, bool unit) {
  switch (op) {
  case OpB: return shape == ShapeAd ? "9@/STUZKLPRABCDEFG" : nullptr;
  case OpBWZ: return "123STKLBC";
  case OpSS: return "1248";
  case OpCC: return "1234567890#@/STJKLABCDEFGHI?.o";
  case OpW: return "o";
  case OpU: return "RUM";
  case OpMCW:
  case OpLCA: return unit ? "RW" : nullptr;
  default: return nullptr;
  }
}

unsigned ShapeLength(unsigned shape) {
  switch (shape) {
  case Shape0: return 1;
  case ShapeA: return 4;
  case ShapeAB: return 7;
  case ShapeAd: return 5;
  case ShapeABd: return 8;
  default: return 2;
  }
}

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && IsBlank(s[b]))
    ++b;
  while (e > b && IsBlank(s[e - 1]))
    --e;
  return s.substr(b, e - b);
}

std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}
bool IsUpperLetter(char c) {
  return c >= 'A' && c <= 'Z';
}
bool AllDigits(const std::string& s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), IsDigit);
}

// A character that has a code in the internal set (the blank included).
bool InCharacterSet(char c) {
  return c == ' ' || AsciiToBcdOf(c) != 0;
}

bool IsIndexName(const std::string& s) {
  return s == "X1" || s == "X2" || s == "X3";
}

bool ValidLabel(const std::string& s) {
  if (s.empty() || !IsUpperLetter(s[0])) return false;
  for (char c : s)
    if (!IsUpperLetter(c) && !IsDigit(c)) return false;
  return !IsIndexName(s);
}

std::string Format5(unsigned value) {
  return FormatAddress(value);
}

// An address expression: terms added or subtracted, and an optional index register.
struct TExpression {
  std::vector<std::pair<int, std::string>> Terms; // sign, term: "*", a number or a label
  unsigned Index = 0;                             // 0 none, 1-3 X1-X3
};

std::optional<TExpression> ParseExpression(const std::string& text, bool allowIndex) {
  std::string s;
  for (char c : text)
    if (!IsBlank(c)) s += c;
  TExpression e;
  if (s.size() >= 3 && s[s.size() - 3] == '+' && IsIndexName(s.substr(s.size() - 2))) {
    if (!allowIndex) return std::nullopt;
    e.Index = static_cast<unsigned>(s.back() - '0');
    s.resize(s.size() - 3);
    if (s.empty()) return e; // "+X1" alone: the index register's value
  }
  size_t i = 0;
  int sign = 1;
  for (;;) {
    size_t b = i;
    if (i < s.size() && s[i] == '*')
      ++i;
    else if (i < s.size() && IsDigit(s[i]))
      while (i < s.size() && IsDigit(s[i]))
        ++i;
    else if (i < s.size() && IsUpperLetter(s[i]))
      while (i < s.size() && (IsUpperLetter(s[i]) || IsDigit(s[i])))
        ++i;
    else
      return std::nullopt;
    std::string term = s.substr(b, i - b);
    if (IsIndexName(term)) return std::nullopt;
    if (IsDigit(term[0]) && term.size() > 5) return std::nullopt;
    e.Terms.emplace_back(sign, term);
    if (i == s.size()) return e;
    if (s[i] != '+' && s[i] != '-') return std::nullopt;
    sign = s[i] == '+' ? 1 : -1;
    ++i;
  }
}

// A constant as DCW, DC and literals write it. Empty on a malformed constant; error says why.
std::vector<uint8_t> ParseConstant(const std::string& text, bool allowUnsigned, bool allowBlanks,
                                   std::string& error) {
  std::vector<uint8_t> codes;
  if (text.size() >= 2 && text.front() == '@' && text.back() == '@') {
    if (text.size() == 2) {
      error = "empty constant";
      return {};
    }
    for (size_t i = 1; i + 1 < text.size(); ++i) {
      char c = text[i];
      if (!InCharacterSet(c)) {
        error = std::string("character not in the machine's set: \"") + c + "\"";
        return {};
      }
      codes.push_back(AsciiToBcdOf(c));
    }
    return codes;
  }
  if (allowBlanks && text.size() > 1 && text[0] == '#' && AllDigits(text.substr(1))) {
    if (text.size() > 6 || std::stoul(text.substr(1)) == 0 ||
        std::stoul(text.substr(1)) > AsmMaxAddress) {
      error = "bad length: " + text;
      return {};
    }
    return std::vector<uint8_t>(std::stoul(text.substr(1)), 0);
  }
  char sign = 0;
  std::string digits = text;
  if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) {
    sign = digits[0];
    digits.erase(0, 1);
  }
  if (!AllDigits(digits) || (sign == 0 && !allowUnsigned)) {
    error = "bad constant: " + text;
    return {};
  }
  for (char c : digits)
    codes.push_back(DigitCode(static_cast<unsigned>(c - '0')));
  // The sign is the units position's zone: AB for plus, B for minus.
  if (sign == '+') codes.back() |= 0x30;
  if (sign == '-') codes.back() |= 0x20;
  return codes;
}

// Splits an operand field at commas that are not inside a @...@ constant.
std::vector<std::string> SplitOperands(const std::string& field) {
  std::vector<std::string> items;
  if (Trim(field).empty()) return items;
  std::string current;
  bool inConstant = false;
  for (char c : field) {
    if (c == '@') inConstant = !inConstant;
    if (c == ',' && !inConstant) {
      items.push_back(Trim(current));
      current.clear();
    } else {
      current += c;
    }
  }
  items.push_back(Trim(current));
  return items;
}

// Cuts a ";" comment that is not inside a @...@ constant.
std::string StripComment(const std::string& line) {
  bool inConstant = false;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '@') inConstant = !inConstant;
    if (line[i] == ';' && !inConstant) return line.substr(0, i);
  }
  return line;
}

struct TOperand {
  enum TKind { Expression, Literal, Unit } Kind = Expression;
  TExpression Expr;
  size_t LiteralIndex = 0;
  std::array<uint8_t, 3> UnitCodes{};
};

enum class TKind { Nothing, Instruction, Constant, Reserve, AddressConstant, Org, Equ, End };

struct TStatement {
  unsigned Number = 0;
  std::string Source;
  std::string Label;
  TKind Kind = TKind::Nothing;
  bool Bad = false; // an error was reported in pass 1; pass 2 skips the statement
  unsigned Location = 0;
  unsigned Length = 0;
  // Instructions.
  const TMnemonic* Mnemonic = nullptr;
  unsigned Shape = 0;
  std::vector<TOperand> Operands; // A, B as the shape has them
  char D = 0;
  // Constants.
  std::vector<uint8_t> Codes;
  bool WordMark = false;
  // DSA, ORG, EQU, END.
  std::optional<TExpression> Expr;
};

struct TLiteral {
  std::vector<uint8_t> Codes;
  std::string Text;
  unsigned Address = 0;
};

class TAssembler {
public:
  explicit TAssembler(uint8_t features) : Features(features) {}
  TAssembly Run(const std::vector<std::string>& source);

private:
  const uint8_t Features;

  void Error(unsigned line, const std::string& text) { Result.Messages.push_back({line, text}); }
  void Warning(unsigned line, const std::string& text) {
    Result.Messages.push_back({line, text, true});
  }

  void Pass1Line(TStatement& st, const std::string& line);
  void Pass1Instruction(TStatement& st, const std::string& name, const std::string& field);
  bool ParseOperand(TStatement& st, const std::string& text, bool isA, TOperand& operand);
  void Define(TStatement& st, const std::string& name, unsigned value);
  void ResolveEqus();
  void PlaceLiterals(TStatement& end);

  enum class TEval { Ok, Undefined, Range };
  TEval Evaluate(const TExpression& e, unsigned star, unsigned& value, std::string& name) const;
  bool EvaluateOrReport(const TStatement& st, const TExpression& e, unsigned& value);

  void Pass2(TStatement& st);
  std::array<uint8_t, 3> OperandCodes(const TStatement& st, const TOperand& operand, bool& ok);
  void Place(TStatement& st, TAsmLine& line, unsigned address, const std::vector<TAsmCell>& cells);
  void CheckInstructionEnds();

  TAssembly Result;
  std::vector<TStatement> Statements;
  std::vector<TLiteral> Literals;
  // EQUs whose operand names a label not yet defined: those not tried yet, and those tried, by
  // the label they wait for. Defined: labels defined since the waiting EQUs were last woken.
  std::vector<TStatement*> NewEqus;
  std::map<std::string, std::vector<TStatement*>> Waiting;
  std::vector<std::string> Defined;
  unsigned Counter = AsmDefaultOrigin;
  bool Ended = false;
  int FirstInstruction = -1;
  std::map<unsigned, unsigned> Owner; // address -> source line that placed it
};

void TAssembler::Define(TStatement& st, const std::string& name, unsigned value) {
  if (Result.Symbols.count(name) != 0) {
    Error(st.Number, "duplicate label: " + name);
    return;
  }
  Result.Symbols[name] = value;
  Defined.push_back(name);
}

TAssembler::TEval TAssembler::Evaluate(const TExpression& e, unsigned star, unsigned& value,
                                       std::string& name) const {
  long sum = 0;
  for (const auto& [sign, term] : e.Terms) {
    long v;
    if (term == "*")
      v = star;
    else if (IsDigit(term[0]))
      v = std::stol(term);
    else {
      auto it = Result.Symbols.find(term);
      if (it == Result.Symbols.end()) {
        name = term;
        return TEval::Undefined;
      }
      v = it->second;
    }
    sum += sign * v;
  }
  if (sum < 0 || sum > AsmMaxAddress) {
    name = std::to_string(sum);
    return TEval::Range;
  }
  value = static_cast<unsigned>(sum);
  return TEval::Ok;
}

bool TAssembler::EvaluateOrReport(const TStatement& st, const TExpression& e, unsigned& value) {
  std::string name;
  switch (Evaluate(e, st.Location, value, name)) {
  case TEval::Ok: return true;
  case TEval::Undefined: Error(st.Number, "undefined label: " + name); return false;
  case TEval::Range: Error(st.Number, "address out of range: " + name); return false;
  }
  return false;
}

// Each EQU is tried when it is new and again only when the label it waited for gets defined, so
// a long chain resolves in one sweep instead of one pass over all pending EQUs per link.
void TAssembler::ResolveEqus() {
  std::vector<TStatement*> work = std::move(NewEqus);
  NewEqus.clear();
  auto wake = [&] {
    for (const std::string& label : Defined)
      if (auto waiting = Waiting.find(label); waiting != Waiting.end()) {
        work.insert(work.end(), waiting->second.begin(), waiting->second.end());
        Waiting.erase(waiting);
      }
    Defined.clear();
  };
  wake();
  for (size_t i = 0; i < work.size(); ++i) {
    TStatement& st = *work[i];
    unsigned value;
    std::string name;
    switch (Evaluate(*st.Expr, st.Location, value, name)) {
    case TEval::Undefined: Waiting[name].push_back(&st); break;
    case TEval::Ok:
      Define(st, st.Label, value);
      st.Location = value;
      wake();
      break;
    case TEval::Range:
      Error(st.Number, "address out of range: " + name);
      st.Bad = true;
      break;
    }
  }
}

bool TAssembler::ParseOperand(TStatement& st, const std::string& text, bool isA,
                              TOperand& operand) {
  if (text.empty()) {
    Error(st.Number, "bad operand: empty");
    return false;
  }
  if (text[0] == '@' || ((text[0] == '+' || text[0] == '-') && AllDigits(text.substr(1)))) {
    std::string error;
    std::vector<uint8_t> codes = ParseConstant(text, false, false, error);
    if (codes.empty()) {
      Error(st.Number, "bad operand: " + error);
      return false;
    }
    operand.Kind = TOperand::Literal;
    auto same = std::find_if(Literals.begin(), Literals.end(),
                             [&](const TLiteral& l) { return l.Codes == codes; });
    if (same == Literals.end()) {
      Literals.push_back({codes, text, 0});
      same = Literals.end() - 1;
    }
    operand.LiteralIndex = static_cast<size_t>(same - Literals.begin());
    return true;
  }
  if (text[0] == '%') {
    if (!isA || text.size() != 3 || !InCharacterSet(text[1]) || !InCharacterSet(text[2]) ||
        text[1] == ' ' || text[2] == ' ') {
      Error(st.Number, "bad operand: " + text);
      return false;
    }
    operand.Kind = TOperand::Unit;
    operand.UnitCodes = {AsciiToBcdOf('%'), AsciiToBcdOf(text[1]), AsciiToBcdOf(text[2])};
    return true;
  }
  std::optional<TExpression> e = ParseExpression(text, true);
  if (!e) {
    Error(st.Number, "bad operand: " + text);
    return false;
  }
  operand.Kind = TOperand::Expression;
  operand.Expr = *e;
  return true;
}

// A d-character written alone, or as @c@ (for a blank, a comma or a semicolon).
std::optional<char> ParseDChar(const std::string& text) {
  if (text.size() == 1 && text[0] != ' ') return text[0];
  if (text.size() == 3 && text[0] == '@' && text[2] == '@') return text[1];
  return std::nullopt;
}

// In a one-operand form that may be either, a single character that cannot begin an address is
// the d-character (the lozenge of W).
bool LooksLikeDChar(const std::string& text) {
  if (text.size() != 1) return false;
  char c = text[0];
  return !(IsDigit(c) || IsUpperLetter(c) || c == '*' || c == '@' || c == '%' || c == '+' ||
           c == '-');
}

void TAssembler::Pass1Instruction(TStatement& st, const std::string& name,
                                  const std::string& field) {
  if (const TTapeMnemonic* t = FindTapeMnemonic(name)) {
    // The tape forms are written with the unit number alone: RT 1,INPUT is M %U1,INPUT,R.
    std::vector<std::string> items = SplitOperands(field);
    if (items.size() != (t->WithAddress ? 2u : 1u)) {
      Error(st.Number,
            std::string("bad operand: ") + name +
                (t->WithAddress ? " needs a tape unit and an address" : " needs a tape unit"));
      st.Bad = true;
      return;
    }
    if (items[0].size() != 1 || items[0][0] < '1' || items[0][0] > '6') {
      Error(st.Number, "bad operand: tape unit " + items[0] + " (1 to 6)");
      st.Bad = true;
      return;
    }
    std::string expanded = "%U" + items[0] + (t->WithAddress ? "," + items[1] : "") + "," + t->D;
    return Pass1Instruction(st, t->Op, expanded);
  }
  const TMnemonic* m = FindMnemonic(name);
  if (m == nullptr) {
    Error(st.Number, "unknown mnemonic: " + name);
    st.Bad = true;
    return;
  }
  if (m->Feature != 0 && (Features & m->Feature) == 0) {
    Error(st.Number, name + " needs the processor feature " + FeatureListText(m->Feature) +
                         " (--features " + FeatureListText(m->Feature) + ")");
    st.Bad = true;
    return;
  }
  st.Kind = TKind::Instruction;
  st.Mnemonic = m;
  std::vector<std::string> items = SplitOperands(field);
  unsigned shape = 0;
  switch (items.size()) {
  case 0: shape = Shape0; break;
  case 1:
    if ((m->Shapes & Shaped) && (!(m->Shapes & ShapeA) || LooksLikeDChar(items[0])))
      shape = Shaped;
    else
      shape = ShapeA;
    break;
  case 2:
    if (m->Op == OpMCW || m->Op == OpLCA)
      shape = !items[0].empty() && items[0][0] == '%' ? ShapeAd : ShapeAB;
    else
      shape = (m->Shapes & ShapeAB) ? ShapeAB : ShapeAd;
    break;
  case 3: shape = ShapeABd; break;
  default: break;
  }
  if ((m->Shapes & shape) == 0) {
    Error(st.Number, "bad operand: wrong number of operands for " + name);
    st.Bad = true;
    return;
  }
  // An extended mnemonic supplies the d-character itself.
  st.Shape = m->FixedD != 0 ? ShapeAd : shape;
  st.Length = ShapeLength(st.Shape);
  bool hasA = shape == ShapeA || shape == ShapeAB || shape == ShapeAd || shape == ShapeABd;
  bool hasB = shape == ShapeAB || shape == ShapeABd;
  bool hasD = shape == Shaped || shape == ShapeAd || shape == ShapeABd;
  size_t next = 0;
  bool ok = true;
  if (hasA) {
    TOperand a;
    ok = ParseOperand(st, items[next++], true, a) && ok;
    st.Operands.push_back(a);
  }
  if (hasB) {
    TOperand b;
    ok = ParseOperand(st, items[next++], false, b) && ok;
    st.Operands.push_back(b);
  }
  bool unit = hasA && st.Operands[0].Kind == TOperand::Unit;
  if (hasD) {
    std::optional<char> d = ParseDChar(items[next]);
    if (!d || !InCharacterSet(*d)) {
      Error(st.Number, "bad operand: d-character " + items[next]);
      ok = false;
    } else {
      st.D = *d;
    }
  }
  if (m->FixedD != 0) st.D = m->FixedD;
  if (ok) {
    bool unitOp = m->Op == OpMCW || m->Op == OpLCA || m->Op == OpU;
    bool dShape = st.Shape == ShapeAd || st.Shape == ShapeABd;
    if (unit && !unitOp) {
      Error(st.Number, "bad operand: a unit address only goes with MCW, LCA and U");
      ok = false;
    } else if (unitOp && (unit != dShape)) {
      Error(st.Number, unit ? "bad operand: a unit address needs a d-character"
                            : "bad operand: " + name + " with a d-character needs a unit address");
      ok = false;
    } else if (st.Shape != Shape0 && st.Shape != ShapeA && st.Shape != ShapeAB) {
      const char* valid = m->OnlyD != nullptr ? m->OnlyD : ValidDChars(m->Op, st.Shape, unit);
      if (valid != nullptr && std::string(valid).find(st.D) == std::string::npos) {
        Error(st.Number,
              std::string("bad operand: d-character ") + st.D + " is not valid for " + name);
        ok = false;
      }
    }
  }
  if (!ok) st.Bad = true;
}

void TAssembler::Pass1Line(TStatement& st, const std::string& rawLine) {
  std::string line = StripComment(rawLine);
  if (Trim(line).empty() || rawLine[0] == '*') return;
  size_t i = 0;
  if (!IsBlank(line[0]))
    while (i < line.size() && !IsBlank(line[i]))
      st.Label += line[i++];
  while (i < line.size() && IsBlank(line[i]))
    ++i;
  std::string op;
  while (i < line.size() && !IsBlank(line[i]))
    op += line[i++];
  op = Upper(op);
  std::string field = Trim(line.substr(i));

  if (!st.Label.empty() && !ValidLabel(st.Label)) {
    Error(st.Number, "bad label: " + st.Label);
    st.Label.clear();
  }
  st.Location = Counter;

  if (op.empty()) {
    if (!st.Label.empty()) Define(st, st.Label, Counter);
    return;
  }
  if (op == "ORG" || op == "END") {
    if (!st.Label.empty()) Error(st.Number, "bad label: no label goes with " + op);
    st.Label.clear();
  }
  auto reserveRange = [&](unsigned length) {
    if (Counter + length - 1 > AsmMaxAddress) {
      Error(st.Number, "address out of range: " + std::to_string(Counter + length - 1));
      st.Bad = true;
      return false;
    }
    return true;
  };

  if (op == "ORG" || op == "EQU" || op == "END" || op == "DSA") {
    if (op == "END" && field.empty()) {
      st.Kind = TKind::End;
      return;
    }
    st.Expr = ParseExpression(field, op == "DSA");
    if (!st.Expr) {
      Error(st.Number, "bad operand: " + field);
      st.Bad = true;
    }
  }
  if (op == "ORG") {
    st.Kind = TKind::Org;
    if (st.Bad) return;
    ResolveEqus();
    unsigned value;
    if (!EvaluateOrReport(st, *st.Expr, value)) {
      st.Bad = true;
      return;
    }
    Counter = value;
    st.Location = value;
  } else if (op == "EQU") {
    st.Kind = TKind::Equ;
    if (st.Label.empty()) {
      Error(st.Number, "bad label: EQU needs a label");
      st.Bad = true;
    }
    if (!st.Bad) NewEqus.push_back(&st);
  } else if (op == "END") {
    st.Kind = TKind::End;
  } else if (op == "DCW" || op == "DC") {
    st.Kind = TKind::Constant;
    st.WordMark = op == "DCW";
    std::string error;
    st.Codes = ParseConstant(field, true, true, error);
    if (st.Codes.empty()) {
      Error(st.Number, "bad operand: " + (field.empty() ? std::string("missing constant") : error));
      st.Bad = true;
      return;
    }
    st.Length = static_cast<unsigned>(st.Codes.size());
    if (!reserveRange(st.Length)) return;
    if (!st.Label.empty()) Define(st, st.Label, Counter + st.Length - 1);
    Counter += st.Length;
  } else if (op == "DS") {
    st.Kind = TKind::Reserve;
    std::string text = !field.empty() && field[0] == '#' ? field.substr(1) : field;
    std::optional<TExpression> e = ParseExpression(text, false);
    unsigned length = 0;
    ResolveEqus();
    if (!e) {
      Error(st.Number, "bad operand: " + field);
      st.Bad = true;
      return;
    }
    if (!EvaluateOrReport(st, *e, length)) {
      st.Bad = true;
      return;
    }
    if (length == 0) {
      Error(st.Number, "bad operand: length 0");
      st.Bad = true;
      return;
    }
    st.Length = length;
    if (!reserveRange(length)) return;
    if (!st.Label.empty()) Define(st, st.Label, Counter + length - 1);
    Counter += length;
  } else if (op == "DSA") {
    st.Kind = TKind::AddressConstant;
    st.Length = 3;
    if (!reserveRange(3)) return;
    if (!st.Label.empty()) Define(st, st.Label, Counter + 2);
    Counter += 3;
  } else {
    Pass1Instruction(st, op, field);
    if (st.Kind != TKind::Instruction) {
      if (!st.Label.empty()) Define(st, st.Label, Counter);
      return;
    }
    if (!reserveRange(st.Length)) return;
    if (!st.Label.empty()) Define(st, st.Label, Counter);
    if (FirstInstruction < 0) FirstInstruction = static_cast<int>(Counter);
    Counter += st.Length;
  }
}

void TAssembler::PlaceLiterals(TStatement& end) {
  for (TLiteral& l : Literals) {
    unsigned length = static_cast<unsigned>(l.Codes.size());
    if (Counter + length - 1 > AsmMaxAddress) {
      Error(end.Number, "address out of range: literal " + l.Text);
      end.Bad = true;
      l.Address = 0;
      continue;
    }
    l.Address = Counter + length - 1;
    Counter += length;
  }
}

std::array<uint8_t, 3> TAssembler::OperandCodes(const TStatement& st, const TOperand& operand,
                                                bool& ok) {
  switch (operand.Kind) {
  case TOperand::Unit: return operand.UnitCodes;
  case TOperand::Literal: return EncodeAddress(Literals[operand.LiteralIndex].Address, 0);
  case TOperand::Expression: break;
  }
  unsigned value = 0;
  if (!EvaluateOrReport(st, operand.Expr, value)) ok = false;
  return EncodeAddress(value, operand.Expr.Index);
}

void TAssembler::Place(TStatement& st, TAsmLine& line, unsigned address,
                       const std::vector<TAsmCell>& cells) {
  line.Location = static_cast<int>(address);
  line.Code = cells;
  bool overlapReported = false;
  for (size_t i = 0; i < cells.size(); ++i) {
    unsigned ad = address + static_cast<unsigned>(i);
    if (ad > AsmMaxAddress) {
      Error(st.Number, "address out of range: " + std::to_string(ad));
      return;
    }
    if (ad <= AsmLoadAreaEnd) {
      Error(st.Number, "address out of range: program text at " + Format5(ad) +
                           " lies in the card load area 1-80");
      return;
    }
    auto owner = Owner.find(ad);
    if (owner != Owner.end() && !overlapReported) {
      Warning(st.Number,
              "overlaps the text of line " + std::to_string(owner->second) + " at " + Format5(ad));
      overlapReported = true;
    }
    Owner[ad] = st.Number;
    Result.Text[ad] = cells[i];
  }
}

void TAssembler::Pass2(TStatement& st) {
  TAsmLine line;
  line.Number = st.Number;
  line.Source = st.Source;
  if (st.Kind == TKind::Nothing && !st.Label.empty()) line.Location = static_cast<int>(st.Location);
  if (st.Bad) {
    Result.Lines.push_back(line);
    return;
  }
  switch (st.Kind) {
  case TKind::Nothing: break;
  case TKind::Org:
  case TKind::Equ:
  case TKind::Reserve: line.Location = static_cast<int>(st.Location); break;
  case TKind::Instruction: {
    std::vector<TAsmCell> cells{{st.Mnemonic->Op, true}};
    bool ok = true;
    for (const TOperand& operand : st.Operands)
      for (uint8_t c : OperandCodes(st, operand, ok))
        cells.push_back({c, false});
    if (st.Shape == Shaped || st.Shape == ShapeAd || st.Shape == ShapeABd)
      cells.push_back({AsciiToBcdOf(st.D), false});
    line.Instruction = true;
    if (ok) Place(st, line, st.Location, cells);
    break;
  }
  case TKind::Constant: {
    std::vector<TAsmCell> cells;
    for (uint8_t c : st.Codes)
      cells.push_back({c, false});
    cells[0].WM = st.WordMark;
    Place(st, line, st.Location, cells);
    break;
  }
  case TKind::AddressConstant: {
    unsigned value;
    if (!EvaluateOrReport(st, *st.Expr, value)) break;
    std::vector<TAsmCell> cells;
    for (uint8_t c : EncodeAddress(value, st.Expr->Index))
      cells.push_back({c, false});
    cells[0].WM = true;
    Place(st, line, st.Location, cells);
    break;
  }
  case TKind::End: {
    unsigned start = 0;
    if (st.Expr) {
      if (!EvaluateOrReport(st, *st.Expr, start)) break;
    } else if (FirstInstruction >= 0) {
      start = static_cast<unsigned>(FirstInstruction);
    } else {
      Error(st.Number, "bad operand: END needs a start address (the program has no instruction)");
      break;
    }
    if (start <= AsmLoadAreaEnd) {
      Error(st.Number, "address out of range: start address " + Format5(start) +
                           " lies in the card load area 1-80");
      break;
    }
    Result.Start = start;
    line.Location = static_cast<int>(start);
    Result.Lines.push_back(line);
    for (const TLiteral& l : Literals) {
      if (l.Address == 0) continue;
      TAsmLine literal;
      literal.Source = "literal " + l.Text;
      std::vector<TAsmCell> cells;
      for (uint8_t c : l.Codes)
        cells.push_back({c, false});
      cells[0].WM = true;
      Place(st, literal, l.Address + 1 - static_cast<unsigned>(cells.size()), cells);
      Result.Lines.push_back(literal);
    }
    return;
  }
  }
  Result.Lines.push_back(line);
}

// An instruction ends at the next word mark; without one the machine reads the following
// characters as part of it. The exceptions are the machine's own: SW and CS of seven characters
// end there, and a four-character B ends before a blank.
void TAssembler::CheckInstructionEnds() {
  for (const TStatement& st : Statements) {
    if (st.Kind != TKind::Instruction || st.Bad) continue;
    const uint8_t format = OpCodeTable[st.Mnemonic->Op].Format;
    if ((format & FormatEndsAtSeven) != 0 && st.Length == 7) continue;
    auto next = Result.Text.find(st.Location + st.Length);
    bool wm = next != Result.Text.end() && next->second.WM;
    bool blank = next == Result.Text.end() || next->second.Code == 0;
    if (wm || ((format & FormatEndsAtBlank) != 0 && st.Length == 4 && blank)) continue;
    Warning(st.Number, "no word mark follows this instruction: the machine reads on into " +
                           Format5(st.Location + st.Length));
  }
}

TAssembly TAssembler::Run(const std::vector<std::string>& source) {
  Statements.reserve(source.size());
  size_t n = 0;
  for (; n < source.size() && !Ended; ++n) {
    std::string line = source[n];
    if (!line.empty() && line.back() == '\r') line.pop_back();
    Statements.push_back({});
    TStatement& st = Statements.back();
    st.Number = static_cast<unsigned>(n + 1);
    st.Source = line;
    Pass1Line(st, line);
    if (st.Kind == TKind::End) {
      Ended = true;
      ResolveEqus();
      PlaceLiterals(st);
    }
  }
  for (; n < source.size(); ++n) {
    std::string line = source[n];
    if (!line.empty() && line.back() == '\r') line.pop_back();
    Result.DataCards.push_back(line);
  }
  if (!Ended) {
    Error(static_cast<unsigned>(source.size()), "missing END");
    ResolveEqus();
  }
  std::vector<TStatement*> unresolved;
  for (auto& [label, statements] : Waiting)
    unresolved.insert(unresolved.end(), statements.begin(), statements.end());
  std::sort(unresolved.begin(), unresolved.end(),
            [](const TStatement* a, const TStatement* b) { return a->Number < b->Number; });
  for (TStatement* st : unresolved) {
    unsigned value;
    EvaluateOrReport(*st, *st->Expr, value);
    st->Bad = true;
  }
  Waiting.clear();

  for (TStatement& st : Statements)
    Pass2(st);
  CheckInstructionEnds();
  std::stable_sort(Result.Messages.begin(), Result.Messages.end(),
                   [](const TAsmMessage& a, const TAsmMessage& b) { return a.Line < b.Line; });
  return std::move(Result);
}

std::string Pad(std::string s, size_t width) {
  if (s.size() < width) s.append(width - s.size(), ' ');
  return s;
}

} // namespace

bool TAssembly::Failed() const {
  return std::any_of(Messages.begin(), Messages.end(),
                     [](const TAsmMessage& m) { return !m.Warning; });
}

TAssembly Assemble(const std::vector<std::string>& source, uint8_t features) {
  return TAssembler(features).Run(source);
}

std::string ShowCells(const std::vector<TAsmCell>& cells) {
  std::string text;
  for (const TAsmCell& c : cells) {
    if (c.WM) text += '^';
    text += BcdToAscii(c.Code);
  }
  return text;
}

std::vector<std::string> FormatListing(const TAssembly& assembly) {
  constexpr size_t CodeWidth = 20; // generated characters shown per listing line
  std::vector<std::string> out;
  out.push_back(" LINE  LOC    GENERATED                   SOURCE");
  size_t message = 0;
  auto messagesUpTo = [&](unsigned number) {
    while (message < assembly.Messages.size() && assembly.Messages[message].Line <= number) {
      const TAsmMessage& m = assembly.Messages[message++];
      out.push_back(std::string(m.Warning ? "***** WARNING " : "***** ERROR ") + "line " +
                    std::to_string(m.Line) + ": " + m.Text);
    }
  };
  for (const TAsmLine& line : assembly.Lines) {
    std::string number = line.Number != 0 ? std::to_string(line.Number) : "";
    number.insert(0, number.size() < 5 ? 5 - number.size() : 0, ' ');
    std::string loc = line.Location >= 0 ? Format5(static_cast<unsigned>(line.Location)) : "";
    // Instructions: op code, addresses and d-character apart; other text in pieces.
    std::vector<std::string> pieces;
    if (line.Instruction) {
      auto show = [&](size_t from, size_t to) {
        return ShowCells({line.Code.begin() + static_cast<long>(from),
                          line.Code.begin() + static_cast<long>(std::min(to, line.Code.size()))});
      };
      std::string text = show(0, 1);
      for (size_t i = 1; i < line.Code.size(); i += 3)
        text += " " + show(i, i + 3);
      pieces.push_back(text);
    } else {
      for (size_t i = 0; i < line.Code.size(); i += CodeWidth) {
        size_t end = std::min(line.Code.size(), i + CodeWidth);
        pieces.push_back(ShowCells({line.Code.begin() + static_cast<long>(i),
                                    line.Code.begin() + static_cast<long>(end)}));
      }
    }
    if (pieces.empty()) pieces.push_back("");
    out.push_back(Pad(number, 5) + "  " + Pad(loc, 5) + "  " + Pad(pieces[0], 28) + line.Source);
    for (size_t p = 1; p < pieces.size(); ++p)
      out.push_back(
          std::string(7, ' ') +
          Format5(static_cast<unsigned>(line.Location) + static_cast<unsigned>(p * CodeWidth)) +
          "  " + pieces[p]);
    if (line.Number != 0) messagesUpTo(line.Number);
  }
  messagesUpTo(~0u);
  size_t errors =
      static_cast<size_t>(std::count_if(assembly.Messages.begin(), assembly.Messages.end(),
                                        [](const TAsmMessage& m) { return !m.Warning; }));
  out.push_back("");
  out.push_back("SYMBOLS");
  for (const auto& [name, value] : assembly.Symbols)
    out.push_back("  " + Pad(name, 12) + Format5(value));
  out.push_back("");
  std::string summary = std::to_string(errors) + " error(s), " +
                        std::to_string(assembly.Messages.size() - errors) + " warning(s)";
  if (errors == 0) {
    summary += "; start at " + Format5(assembly.Start);
    if (!assembly.Text.empty())
      summary += "; text in " + Format5(assembly.Text.begin()->first) + "-" +
                 Format5(assembly.Text.rbegin()->first);
  }
  out.push_back(summary);
  return out;
}
