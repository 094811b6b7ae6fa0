// Multiply (@) and divide (%): the Multiply-Divide feature (Features.h). Both work in place in the
// B field, digit by digit as with pencil and paper, and leave every word mark as it was.
//
// Multiply. The A field is the multiplicand (units at AAR, word mark on its high-order digit). The
// B field (units at BAR) holds the multiplier in its high-order positions, word mark on the first;
// to its right lie as many positions as the multiplicand has, plus one, where the product grows.
// Those positions are set to zero first; then for each multiplier digit, units first, the
// multiplicand times that digit is added into the product one position further left, and the
// multiplier digit is zeroed as it is used. The product fills the whole B field; its units
// position carries the sign (AB-zone plus, B-zone minus), every other position none. Afterwards
// AAR addresses the position left of the multiplicand, BAR the position left of the B field.
//
// Divide. The A field is the divisor (units at AAR, word mark on its high-order digit). BAR names
// the high-order digit of the dividend, whose units digit carries a zone (its sign), which is how
// the end of the dividend is found; the dividend is preceded by as many zeros as the divisor has
// digits, plus one. For each dividend digit, the divisor is subtracted from the partial dividend
// ending at that digit (one position wider than the divisor) as often as it goes; the count is the
// quotient digit, stored left of the partial dividend. So the quotient, as long as the dividend,
// ends up in the high-order positions, and the remainder in the positions after it, ending at the
// dividend's units. The quotient's units carry the sign by the rule of signs, the remainder's units
// the divisor's sign. A quotient digit above 9 (the positions before the dividend were not zeros)
// sets the overflow indicator and leaves its units digit; its subtractions stop at 99, so that no
// field makes one instruction run for ever. A zero divisor sets the overflow indicator and divides
// nothing. Afterwards AAR addresses the position left of the divisor
// and BAR the position left of the quotient's units.
//
// Both look for the operator's Stop before each multiplier or dividend digit: over fields that run
// through the whole of storage one instruction can take minutes.
#include "charsets/IBMChars.h"
#include "core/CPU.h"
#include "core/Codes.h"
#include "core/Instructions.h"
#include "core/Storage.h"
#include "core/Trace.h"

#include <string>

namespace {
constexpr unsigned MaxQuotientCount = 99;

// Blank and the codes 11-15 count as zero, as in add and subtract.
constexpr unsigned DigitOf(uint8_t code) {
  const unsigned d = code & DigitBits;
  return d <= 9 ? d : 0;
}

constexpr bool Minus(uint8_t code) {
  return (code & ZoneBits) == ZoneB;
}

// Stores a digit, keeping the position's word mark.
void StoreDigit(unsigned ad, bool wm, unsigned digit) {
  CoreWriteBoth(ad, wm, DigitCode(digit));
}

// Puts the sign zone on a position's digit: B-zone for minus, AB-zone for plus.
void StoreSign(unsigned ad, bool minus) {
  const TCoreChar c = CoreReadWM(ad);
  CoreWriteBoth(ad, c.WM, static_cast<uint8_t>((c.CH & DigitBits) | (minus ? ZoneB : ZoneAB)));
}

bool DetailWanted() {
  return TraceDetails && TraceInstructions;
}

std::string FieldText(unsigned units) {
  TMuteCoreReadStop mute;
  return CoreWordText(units);
}

// Subtracts the divisor (units at divisor) from the partial dividend whose units are at low and
// which reaches one position further left than the divisor. False, with the partial dividend as it
// was, when the divisor is the greater.
bool SubtractDivisor(unsigned divisor, unsigned low) {
  unsigned borrow = 0, a = divisor, b = low;
  for (bool last = false; !last; --a, --b) {
    const TCoreChar d = CoreReadWM(a);
    const TCoreChar p = CoreReadWM(b);
    int r = static_cast<int>(DigitOf(p.CH)) - static_cast<int>(DigitOf(d.CH) + borrow);
    borrow = r < 0 ? 1 : 0;
    StoreDigit(b, p.WM, static_cast<unsigned>(r + static_cast<int>(borrow) * 10));
    last = d.WM;
  }
  // The extra high-order position takes the borrow.
  const TCoreChar top = CoreReadWM(b);
  const unsigned t = DigitOf(top.CH);
  if (t != 0) {
    StoreDigit(b, top.WM, t - borrow);
    return true;
  }
  if (borrow == 0) return true;
  // The divisor did not go: add it back.
  unsigned carry = 0;
  a = divisor;
  b = low;
  for (bool last = false; !last; --a, --b) {
    const TCoreChar d = CoreReadWM(a);
    const TCoreChar p = CoreReadWM(b);
    const unsigned s = DigitOf(p.CH) + DigitOf(d.CH) + carry;
    carry = s >= 10 ? 1 : 0;
    StoreDigit(b, p.WM, s % 10);
    last = d.WM;
  }
  return false;
}
} // namespace

void ExecMultiply() {
  TFieldRegisters r;
  const unsigned multiplicand = r.A, product = r.B;
  const std::string before =
      DetailWanted() ? FieldText(multiplicand) + " x " + FieldText(product) : std::string();
  // The low-order product positions, one per multiplicand digit and one more, become zeros.
  for (bool last = false; !last; --r.A, --r.B) {
    last = CoreReadWM(r.A).WM;
    StoreDigit(r.B, CoreReadWM(r.B).WM, 0);
  }
  StoreDigit(r.B, CoreReadWM(r.B).WM, 0);
  --r.B;
  // r.B is now the multiplier's units position.
  const bool minus = Minus(CoreRead(multiplicand)) != Minus(CoreRead(r.B));
  unsigned low = product; // where this multiplier digit's partial product starts
  for (bool lastDigit = false; !lastDigit; --r.B, --low) {
    StopInsideInstruction();
    const TCoreChar m = CoreReadWM(r.B);
    lastDigit = m.WM;
    const unsigned digit = DigitOf(m.CH);
    unsigned carry = 0, p = low;
    r.A = multiplicand;
    for (bool last = false; !last; --r.A, --p) {
      const TCoreChar a = CoreReadWM(r.A);
      const TCoreChar c = CoreReadWM(p);
      const unsigned t = DigitOf(a.CH) * digit + DigitOf(c.CH) + carry;
      carry = t / 10;
      StoreDigit(p, c.WM, t % 10);
      last = a.WM;
    }
    StoreDigit(r.B, m.WM, 0);
    const TCoreChar c = CoreReadWM(p);
    StoreDigit(p, c.WM, (DigitOf(c.CH) + carry) % 10);
  }
  StoreSign(product, minus);
  if (!before.empty())
    TraceText("D          " + before + " = " + FieldText(product) + (minus ? " -" : " +"));
}

void TraceMultiply() {
  const uint16_t b = InstrLength == 4 ? AAR : BAR;
  TraceText("M   Multiply [" + FormatAddress(AAR) + "] into [" + FormatAddress(b) + "]");
}

void ExecDivide() {
  TFieldRegisters r;
  const unsigned divisor = r.A;
  const std::string before = DetailWanted() ? FieldText(divisor) : std::string();
  bool zero = true;
  unsigned length = 0;
  for (bool last = false; !last; --r.A, ++length) {
    const TCoreChar c = CoreReadWM(r.A);
    if (DigitOf(c.CH) != 0) zero = false;
    last = c.WM;
  }
  const uint8_t divisorSign = CoreRead(divisor);
  if (zero) {
    OverflowInd = true;
    // Nothing is divided; the signs go where a one-digit quotient and the dividend's units are.
    unsigned units = r.B;
    uint8_t c = CoreRead(units);
    while ((c & ZoneBits) == 0)
      c = CoreRead(++units);
    StoreSign(r.B - 1, Minus(c) != Minus(divisorSign));
    StoreSign(units, Minus(divisorSign));
    r.B = r.B - length - 1;
    if (!before.empty()) TraceText("D          Divide by zero: " + before);
    return;
  }
  unsigned low = r.B, quotient = r.B - length - 1;
  uint8_t dividend = 0;
  bool overflow = false;
  do {
    StopInsideInstruction();
    // The dividend's own character, before the subtractions strip its zone.
    dividend = CoreRead(low);
    unsigned digit = 0;
    while (digit < MaxQuotientCount && SubtractDivisor(divisor, low))
      ++digit;
    if (digit > 9) overflow = true;
    StoreDigit(quotient, CoreReadWM(quotient).WM, digit % 10);
    ++low;
    ++quotient;
  } while ((dividend & ZoneBits) == 0);
  if (overflow) OverflowInd = true;
  StoreSign(quotient - 1, Minus(dividend) != Minus(divisorSign));
  StoreSign(low - 1, Minus(divisorSign));
  if (!before.empty())
    TraceText("D          Divisor " + before + " Quotient and remainder " + FieldText(low - 1) +
              (overflow ? " Overflow" : ""));
  r.B = quotient - 2;
}

void TraceDivide() {
  const uint16_t b = InstrLength == 4 ? AAR : BAR;
  TraceText("D   Divide [" + FormatAddress(b) + "] by [" + FormatAddress(AAR) + "]");
}
