// Decimal arithmetic (A, S, ZA, ZS) and compare (C).
//
// A number is a field of digits ending at the register address (its units position) and reaching
// left to its word mark. The sign is the units position's zone: the B-zone alone means minus,
// anything else plus. The B field is both operand and result and its word mark ends the operation;
// the A field may be shorter and counts as zeros beyond its word mark.
//
// Add and subtract work digit by digit from the units position. Equal signs (for add) add the
// magnitudes ("true add"); unequal signs add the ten's complement of A. A complement pass without
// a final carry means A's magnitude exceeded B's: the result is then recomplemented in place and
// its sign inverted. True-add carries out of the high-order position are counted in that
// position's zone (none, A, B, AB, none ...) and set the overflow indicator.
#include "charsets/IBMChars.h"
#include "core/CPU.h"
#include "core/Exceptions.h"
#include "core/Instructions.h"
#include "core/Storage.h"
#include "core/Trace.h"

#include <algorithm>
#include <array>
#include <string>

namespace {
constexpr uint8_t ZoneMask = 0x30, DigitMask = 0x0F;
constexpr uint8_t AZone = 0x10, BZone = 0x20, ABZone = 0x30;
constexpr uint8_t Zero = 10;

// Blank and the codes 11-15 count as zero.
inline unsigned DigitOf(uint8_t code) {
  unsigned d = code & DigitMask;
  return d <= 9 ? d : 0;
}

inline bool Minus(uint8_t code) {
  return (code & ZoneMask) == BZone;
}

// The sign zone a complement result or a ZS writes: minus stays B, plus becomes AB.
inline uint8_t InvertedSignZone(uint8_t code) {
  return Minus(code) ? ABZone : BZone;
}

// Rank of each code in the compare's collating sequence; a smaller value collates higher.
constexpr std::array<uint8_t, 64> Rank = {
    63, 19, 18, 17, 16, 15, 14, 13, 12, 11, 20, 52, 51, 0, 0, 0, //
    0,  55, 28, 27, 26, 25, 24, 23, 22, 21, 29, 54, 53, 0, 0, 0, //
    56, 38, 37, 36, 35, 34, 33, 32, 31, 30, 39, 58, 57, 0, 0, 0, //
    59, 49, 48, 47, 46, 45, 44, 43, 42, 40, 50, 62, 61, 0, 0, 60};

inline uint8_t DigitCode(unsigned digit) {
  return static_cast<uint8_t>(digit == 0 ? Zero : digit);
}

std::string Trimmed(const std::string& text) {
  auto first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Detail is a template argument so that the loop without tracing carries no trace code at all.
template <bool Detail> void AddSubtract(bool subtract) {
  const TCoreAccess core;
  const unsigned instrAddr = InstrAddr;
  TFieldRegisters r;
  const unsigned startA = r.A, startB = r.B;

  TCoreChar a = core.ReadWM(r.A);
  TCoreChar b = core.ReadWM(r.B);
  const bool minusB = Minus(b.CH);
  const bool trueAdd = !subtract ^ Minus(a.CH) ^ minusB;
  const uint8_t complementZone = minusB ? BZone : ABZone;

  // Characters in reading order (units first); reversed into storage order for the detail line.
  std::string oldB, readA, result;

  unsigned i = 0, carry = 0, borrow = 0;
  bool aDone = false;
  for (;;) {
    if (i > 0) { // the units positions were read above for the signs
      if (!aDone) a = core.ReadWM(r.A);
      b = core.ReadWM(r.B);
    }
    ++i;
    unsigned da = aDone ? 0 : DigitOf(a.CH);
    unsigned db = DigitOf(b.CH);
    uint8_t zone = b.CH & ZoneMask;
    if (!trueAdd) {
      da = 10 - da - borrow;
      if (da >= 10) {
        borrow = 0;
        da -= 10;
      } else {
        borrow = 1;
      }
    }
    unsigned s = db + da + carry;
    carry = s >= 10;
    if (carry) s -= 10;
    if (trueAdd) {
      if (i > 1) {
        if (!b.WM) {
          zone = 0;
        } else if (carry) {
          zone = (zone + AZone) & ZoneMask;
          OverflowInd = true;
        }
      }
    } else {
      zone = i == 1 ? complementZone : 0;
    }
    const uint8_t out = zone | DigitCode(s);
    core.WriteBoth(r.B, b.WM, out);
    if constexpr (Detail) {
      oldB += BcdToAscii(b.CH);
      if (!aDone) readA += BcdToAscii(a.CH);
      result += BcdToAscii(out);
    }
    // AAR moves past the A field's high-order position too, as after every field operation, so
    // that a chained instruction does not read that digit again.
    if (!aDone) {
      aDone = a.WM;
      --r.A;
    }
    --r.B;
    if (b.WM) break;
  }

  // A complement pass ends without a carry when A exceeded B, and then the result is
  // recomplemented. An A of zero is the exception: its ten's complement is 10^n, whose carry
  // does not fit the digits, so the pass cannot show it. The borrow tells: it stays 0 only while
  // every A digit is zero, and B is then already the right result.
  const bool recomplement = !trueAdd && carry == 0 && borrow != 0;
  std::string recomplemented;
  if (recomplement) {
    r.B += i;
    borrow = 0;
    for (unsigned j = 1; j <= i; ++j) {
      b = core.ReadWM(r.B);
      unsigned d = 10 - DigitOf(b.CH) - borrow;
      if (d >= 10) {
        borrow = 0;
        d -= 10;
      } else {
        borrow = 1;
      }
      uint8_t zone = j == 1 ? InvertedSignZone(b.CH) : b.CH & ZoneMask;
      const uint8_t out = zone | DigitCode(d);
      core.WriteBoth(r.B, b.WM, out);
      if constexpr (Detail) recomplemented += BcdToAscii(out);
      --r.B;
    }
  }

  if constexpr (Detail) {
    std::reverse(oldB.begin(), oldB.end());
    std::reverse(readA.begin(), readA.end());
    std::reverse(result.begin(), result.end());
    std::reverse(recomplemented.begin(), recomplemented.end());
    std::string line = " " + std::to_string(instrAddr) + " " + std::to_string(startA) + " " +
                       std::to_string(startB) + " " + (trueAdd ? "True " : "Comp ") + oldB +
                       (trueAdd ? "+" : "-") + Trimmed(readA) + "=";
    line += recomplement ? recomplemented + " <- " + result : result;
    TraceText(line);
  }
}

void AddOrSubtract(bool subtract) {
  if (TraceDetails && TraceInstructions)
    AddSubtract<true>(subtract);
  else
    AddSubtract<false>(subtract);
}

// ZA, and ZS of 7 characters: B := A with its sign as written (ZA) or inverted (ZS).
void ZeroAndAdd(bool invertSign) {
  const TCoreAccess core;
  const bool detail = TraceDetails && TraceInstructions;
  TFieldRegisters r;
  bool aDone = false, units = true;
  for (;;) {
    uint8_t c = Zero;
    if (!aDone) {
      TCoreChar a = core.ReadWM(r.A);
      --r.A;
      aDone = a.WM;
      c = a.CH;
      if (!units)
        c &= DigitMask;
      else if (invertSign)
        c = InvertedSignZone(c) | (c & DigitMask);
    }
    const bool wB = core.ReadWM(r.B).WM;
    core.WriteBoth(r.B, wB, c);
    --r.B;
    units = false;
    if (detail) TraceText(std::string("D          => ") + BcdToAscii(c));
    if (wB) break;
  }
}

// ZS of 4 characters: the field at the A-address changes its sign in place.
void InvertSignInPlace() {
  const TCoreAccess core;
  TFieldRegisters r;
  TCoreChar c = core.ReadWM(r.A);
  core.WriteBoth(r.A, c.WM, InvertedSignZone(c.CH) | (c.CH & DigitMask));
  // The register then runs to the field's word mark, reading the units position again first.
  while (!c.WM) {
    c = core.ReadWM(r.A);
    --r.A;
  }
}

std::string Bracketed(unsigned address) {
  return "[" + FormatAddress(address) + "]";
}

// The B field of A and S as the trace names it: a 4-character instruction adds a field to itself.
unsigned TracedB() {
  return InstrLength == 4 ? AAR : BAR;
}
} // namespace

void ExecA() {
  AddOrSubtract(false);
}
void TraceA() {
  TraceText("A   Add " + Bracketed(AAR) + " to " + Bracketed(TracedB()));
}

void ExecS() {
  AddOrSubtract(true);
}
void TraceS() {
  TraceText("S   Subtract " + Bracketed(AAR) + " from " + Bracketed(TracedB()));
}

void ExecZA() {
  ZeroAndAdd(false);
}
void TraceZA() {
  TraceText("ZA  Zero and Add " + FormatAddress(AAR) + " to " + FormatAddress(BAR));
}

void ExecZS() {
  if (InstrLength == 4)
    InvertSignInPlace();
  else
    ZeroAndAdd(true);
}
void TraceZS() {
  TraceText("ZS  Zero and Subtract " + FormatAddress(AAR) + " from " +
            (InstrLength == 7 ? FormatAddress(BAR) : std::string("itself")));
}

// The compare indicators, held in locals during the loop and stored however the compare ends.
struct TCompareIndicators {
  bool Equal = true;
  bool Low = false;
  TCompareIndicators() = default;
  TCompareIndicators(const TCompareIndicators&) = delete;
  TCompareIndicators& operator=(const TCompareIndicators&) = delete;
  ~TCompareIndicators() {
    EqualInd = Equal;
    LowInd = Low;
  }
};

void ExecC() {
  const bool detail = TraceDetails && TraceInstructions;
  const TCoreAccess core;
  TFieldRegisters r;
  TCompareIndicators ind;
  for (;;) {
    const unsigned atA = r.A, atB = r.B;
    const TCoreChar a = core.ReadWM(r.A);
    const TCoreChar b = core.ReadWM(r.B);
    --r.A;
    --r.B;
    if (a.WM && !b.WM) { // the A field is the shorter
      ind.Equal = false;
      break;
    }
    if (a.CH != b.CH) ind.Equal = false;
    // Right to left, so the leftmost differing position decides.
    if (Rank[a.CH] != Rank[b.CH]) ind.Low = Rank[a.CH] < Rank[b.CH];
    if (detail) {
      TraceText("D          " + FormatAddress(atA) + " " + FormatAddress(atB) + " \"" +
                BcdToAscii(a.CH) + " " + BcdToAscii(b.CH) + "\" -> " +
                (ind.Equal ? " Equal" : " Unequal") + (ind.Low ? " Low" : " High"));
      TraceFlush();
    }
    if (b.WM) break;
  }
}
void TraceC() {
  TraceText("C   Compare " + FormatAddress(AAR) + " to " + FormatAddress(BAR) + " \"" +
            CoreWordText(AAR) + "\" \"" + CoreWordText(BAR) + "\"");
}
