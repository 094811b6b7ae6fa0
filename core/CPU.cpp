#include "core/CPU.h"

#include "charsets/IBMChars.h"
#include "core/Codes.h"
#include "core/Instructions.h"
#include "core/OpCodes.h"
#include "core/Storage.h"
#include "core/Trace.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <array>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <iterator>
#include <mutex>
#include <utility>

TCPUThread* CPUThread = nullptr;

namespace {
// Processor thread only.
std::string PendingTrace;
std::string BranchSuffixText;

constexpr unsigned RefreshInterval = 200;

// The units position of the index register a tens zone (A, B or AB) names.
constexpr unsigned IndexRegisterAt(uint8_t zone) {
  return zone == ZoneA ? 89 : zone == ZoneB ? 94 : 99;
}

uint16_t IndexRegister(uint8_t zone) {
  return zone == 0 ? 0 : static_cast<uint16_t>(CoreGetAddress(IndexRegisterAt(zone)));
}

[[noreturn]] void BadAddressCharacter(uint8_t code) {
  RaiseProcessCheck("Bad Address character: $" + HexByte(code) + " used at ", InstrAddr);
}

// The value of the index register an address's tens zone names, read as a cached decode is used
// (without the checks a cached decode is not used under), or -1 where the register does not hold a
// valid address; the fetch then decodes afresh and fails as it would have.
int IndexValue(uint8_t zone) {
  const unsigned ad = IndexRegisterAt(zone);
  return AddressFieldValue(static_cast<uint8_t>(CoreCellRelaxed(ad - 2)),
                           static_cast<uint8_t>(CoreCellRelaxed(ad - 1)),
                           static_cast<uint8_t>(CoreCellRelaxed(ad)));
}

// An address and its part without the index register, which a cached decode holds.
struct TComposed {
  uint16_t Value, Base;
};
TComposed Compose(TAddressKind which, uint8_t h, uint8_t t, uint8_t u);

// Op codes whose 4-character form keeps BAR: LCA, MCW, SAR, SBR.
constexpr bool KeepsBAR(uint8_t op) {
  return op == OpLCA || op == OpMCW || op == OpSAR || op == OpSBR;
}
} // namespace

uint16_t ComposeAddress(TAddressKind which, uint8_t h, uint8_t t, uint8_t u) {
  return Compose(which, h, t, u).Value;
}

namespace {
TComposed Compose(TAddressKind which, uint8_t h, uint8_t t, uint8_t u) {
  if (which == TAddressKind::A && h == CodeUnitAddress) {
    IOAddress = true;
    IOUnitType = t;
    IOUnitNumber = u;
    return {0, 0};
  }
  uint8_t digitsT = t & DigitBits;
  int32_t H = HundredsValue[h], T = TensValue[digitsT], U = UnitsValue[u];
  if (H < 0) BadAddressCharacter(h);
  if (T < 0) BadAddressCharacter(digitsT);
  if (U < 0) BadAddressCharacter(u);
  const uint16_t base = static_cast<uint16_t>(H + T + U);
  return {static_cast<uint16_t>(base + IndexRegister(t & ZoneBits)), base};
}

// Decoded instructions, by op code address. A hit skips the character-by-character fetch and the
// address decoding, which are most of the cost of a simple instruction. An entry is valid while
// none of the positions it was decoded from has been stored into: every position read by the
// decode carries CellCached, and a store into such a position invalidates the entries that may
// cover it (Storage.h). The address of an unconditional branch is the exception: it is read as
// the decode is used (AddressAtUse). An address that names an index register is cached without it,
// with the register's zone, and the register is added when the decode is used. Instructions with a
// unit address and very long ones are not cached.
struct TDecoded;
// Sets the registers from a cached decode and executes the instruction's fast form; sets
// CachedDecodeRefused, with nothing done, where an index register does not hold a valid address or
// the decode no longer fits its cells. Void, so that it ends in a jump to the fast form.
using TRunDecoded = void (*)(unsigned start, const TDecoded& d);
// Sets the registers from a cached decode alone; false, with nothing done, as above.
using TApplyDecoded = bool (*)(unsigned start, const TDecoded& d);
// Processor thread only.
bool CachedDecodeRefused = false;

struct TDecoded {
  TRunDecoded Run = nullptr;
  uint16_t Form = 0; // index of Run in RunForms
  uint16_t A = 0, B = 0;
  uint8_t Op = 0, D = 0, Length = 0, Next = 0, Flags = 0;
  uint8_t IndexA = 0, IndexB = 0; // zone of the tens character: 0 none, else the index register
};
// BIsA: the B register takes the A-address (4- and 5-character forms).
constexpr uint8_t SetsA = 1, SetsB = 2, SetsD = 4, BFromA = 8, BIsA = 16, Indexed = 32;
TDecoded DecodeCache[MaxCoreSize];
// For each entry, the number of positions its decode was read from (the instruction's own and the
// one that ended it), or 0 while it holds no valid decode. Apart from the entries, so that an
// invalidation looks at the twelve that may cover a position at once.
constexpr unsigned SpanPadding = 16;
alignas(16) std::atomic<uint8_t> DecodeSpan[MaxCoreSize + SpanPadding];
// Whether a decode may have been cached since the spans were last cleared: a clear with none cached
// leaves the table alone (at start-up its pages are not even mapped yet; touching them all cost
// every run four page faults).
std::atomic<bool> AnyDecodeCached{false};

inline bool DecodeCached(unsigned start) {
  return DecodeSpan[start].load(std::memory_order_relaxed) != 0;
}

// Whether a fetch may skip its storage reads: the reads it skips must not be watched.
inline bool DecodeCacheUsable() {
  return CoreReadStop == 0 && !CoreInitCheck;
}

// Adds to the cached addresses a and b the index registers d names, as they are now; false where
// one does not hold a valid address.
inline bool AddIndexRegisters(const TDecoded& d, unsigned& a, unsigned& b) {
  if (d.IndexA) {
    const int x = IndexValue(d.IndexA);
    if (x < 0) return false;
    a += static_cast<unsigned>(x);
  }
  if (d.IndexB) {
    const int x = IndexValue(d.IndexB);
    if (x < 0) return false;
    b += static_cast<unsigned>(x);
  }
  return true;
}

// The registers a fetch sets follow from the op code and the length alone, but for the index
// registers: the d-character from 2 characters on, the A-address from 4, the B-address from 7 or,
// but for the op codes that keep BAR, from the A-address at 4 and 5; SAR first hands AAR to BAR.
constexpr uint8_t FormFlags(unsigned op, unsigned length) {
  uint8_t flags = op == OpSAR ? BFromA : 0;
  if (length >= 2) flags |= SetsD;
  if (length >= 4) flags |= SetsA;
  if (length >= 7)
    flags |= SetsB;
  else if (length >= 4 && !KeepsBAR(static_cast<uint8_t>(op)))
    flags |= SetsB | BIsA;
  return flags;
}

// Sets the registers as a fetch of the instruction d was decoded from would, for its op code, its
// length and whether it names an index register. False, with nothing set, where an index register
// does not hold a valid address.
// SetsIO false: the caller has cleared IOAddress already (RunFast).
// The unconditional B of 4 characters without an index register reads its address (and so its
// d-character) from its cells each time its decode is used: a subroutine's exit branch, whose
// address SBR stores on every call, then keeps its decode. Those cells do not mark the decode
// (RememberDecode), so a store into them forgets nothing.
constexpr bool AddressAtUse(unsigned op, unsigned length, bool indexed) {
  return op == OpB && length == 4 && !indexed;
}

// The address in the cells after the op code at start, for AddressAtUse; -1 where they hold no
// plain address (an invalid character, an index register, a word mark), which the fetch decides.
inline int AddressInCells(unsigned start) {
  const uint16_t h = CoreCellRelaxed(start + 1), t = CoreCellRelaxed(start + 2),
                 u = CoreCellRelaxed(start + 3);
  if (((h | t | u) & CellWM) != 0 || (t & ZoneBits) != 0) return -1;
  return AddressFieldValue(static_cast<uint8_t>(h), static_cast<uint8_t>(t),
                           static_cast<uint8_t>(u));
}

template <unsigned Op, unsigned Length, bool WithIndex, bool SetsIO = true>
[[gnu::always_inline]] inline bool ApplyForm(unsigned start, const TDecoded& d) {
  constexpr uint8_t flags = FormFlags(Op, Length);
  unsigned a = d.A, b = d.B;
  uint8_t dchar = d.D;
  if constexpr (WithIndex) {
    if (!AddIndexRegisters(d, a, b)) return false;
  }
  if constexpr (AddressAtUse(Op, Length, WithIndex)) {
    const int value = AddressInCells(start);
    if (value < 0) return false;
    a = static_cast<unsigned>(value);
    dchar = CoreCellRelaxed(start + 1) & CellCode;
  }
  InstrAddr = static_cast<uint16_t>(start);
  if constexpr (SetsIO) IOAddress = false;
  OpCode = static_cast<uint8_t>(Op);
  if constexpr ((flags & BFromA) != 0) BAR = AAR.Get();
  if constexpr ((flags & SetsA) != 0) AAR = static_cast<uint16_t>(a);
  if constexpr ((flags & BIsA) != 0)
    BAR = static_cast<uint16_t>(a);
  else if constexpr ((flags & SetsB) != 0)
    BAR = static_cast<uint16_t>(b);
  if constexpr ((flags & SetsD) != 0) DChar = dchar;
  InstrLength = static_cast<uint8_t>(Length);
  IAR = static_cast<uint16_t>(start + d.Next);
  return true;
}

// The routines RunFast calls.
template <unsigned Op, unsigned Length, bool WithIndex>
void RunForm(unsigned start, const TDecoded& d) {
  if (!ApplyForm<Op, Length, WithIndex, false>(start, d)) {
    CachedDecodeRefused = true;
    return;
  }
  return FastFormRoutine(Op, Length)();
}

// Forms by op code, length and index: (op * FormCount + length's place) * 2 + indexed.
constexpr unsigned FormLengths[] = {1, 2, 4, 5, 7, 8};
constexpr unsigned FormCount = std::size(FormLengths);
constexpr uint16_t NoForm = 0xFFFF;

template <size_t... I> constexpr auto MakeRunForms(std::index_sequence<I...>) {
  return std::array<TRunDecoded, sizeof...(I)>{
      RunForm<I / 2 / FormCount, FormLengths[I / 2 % FormCount], I % 2 != 0>...};
}
constexpr auto RunForms = MakeRunForms(std::make_index_sequence<64 * FormCount * 2>());

template <size_t... I> constexpr auto MakeApplyForms(std::index_sequence<I...>) {
  return std::array<TApplyDecoded, sizeof...(I)>{
      ApplyForm<I / 2 / FormCount, FormLengths[I / 2 % FormCount], I % 2 != 0>...};
}
constexpr auto ApplyForms = MakeApplyForms(std::make_index_sequence<64 * FormCount * 2>());

// The form a decode fits, or NoForm (none that a fetch makes): such a decode is not cached. Nor is
// one of op code 0, which is no instruction: then no cached decode matches the Opcode Stop while it
// is off (0), and the run loop need not look.
uint16_t FormOf(const TDecoded& d) {
  if (d.Op == 0) return NoForm;
  const bool indexed = (d.Flags & Indexed) != 0;
  for (unsigned i = 0; i < FormCount; ++i)
    if (FormLengths[i] == d.Length && FormFlags(d.Op, d.Length) == (d.Flags & ~Indexed))
      return static_cast<uint16_t>((d.Op * FormCount + i) * 2 + (indexed ? 1 : 0));
  return NoForm;
}

// B of 5 characters on a compare indicator: the branch routine for its d-character.
template <void (*Routine)()> void RunBranchOnCompare(unsigned start, const TDecoded& d) {
  ApplyForm<OpB, 5, false, false>(start, d);
  return Routine();
}

TRunDecoded RunOf(const TDecoded& d, uint16_t form) {
  if (d.Op == OpB && d.Length == 5 && (d.Flags & Indexed) == 0) {
    switch (d.D) {
    case CodeUnequal: return RunBranchOnCompare<ExecBUnequal>;
    case CodeEqual: return RunBranchOnCompare<ExecBEqual>;
    case CodeLow: return RunBranchOnCompare<ExecBLow>;
    case CodeHigh: return RunBranchOnCompare<ExecBHigh>;
    default: break;
    }
  }
  return RunForms[form];
}
inline bool ApplyCached(unsigned start, const TDecoded& d) {
  return ApplyForms[d.Form](start, d);
}

// Keeps d, of the given form, as the decode of the instruction at ad, read from span positions.
const TDecoded* RememberDecode(unsigned ad, unsigned span, const TDecoded& d, uint16_t form) {
  TDecoded& e = DecodeCache[ad];
  e.A = d.A;
  e.B = d.B;
  e.Op = d.Op;
  e.D = d.D;
  e.Length = d.Length;
  e.Next = d.Next;
  e.Flags = d.Flags;
  e.IndexA = d.IndexA;
  e.IndexB = d.IndexB;
  e.Form = form;
  e.Run = RunOf(d, form);
  // A load and a store, as every store of the processor's: the only other writer while the
  // processor runs is the core display clearing Changed, and losing that costs one repaint.
  const bool addressAtUse = AddressAtUse(d.Op, d.Length, (d.Flags & Indexed) != 0);
  for (unsigned i = 0; i < span; ++i) {
    if (addressAtUse && i >= 1 && i <= 3) continue;
    Core[ad + i].store(static_cast<uint16_t>(CoreCellRelaxed(ad + i) | CellCached),
                       std::memory_order_relaxed);
  }
  AnyDecodeCached.store(true, std::memory_order_relaxed);
  DecodeSpan[ad].store(static_cast<uint8_t>(span), std::memory_order_relaxed);
  return &e;
}

// As above, for a decode whose form is not known: null where it fits none.
const TDecoded* RememberDecode(unsigned ad, unsigned span, const TDecoded& d) {
  const uint16_t form = FormOf(d);
  if (form == NoForm) return nullptr;
  return RememberDecode(ad, span, d, form);
}
} // namespace

void InvalidateDecodes(unsigned AD) noexcept {
  static_assert(MaxDecodeSpan <= 16 && sizeof(std::atomic<uint8_t>) == 1);
  // Only the decodes read from AD: a subroutine's return address stored into its exit branch must
  // not cost the instructions before it their decodes. The entry k positions before AD is read
  // from AD when its span exceeds k. The spans are rewritten sixteen at a time, which is safe as
  // only one thread stores into storage at a time: the processor, or another thread while the
  // processor waits on it or is stopped.
#if defined(__SSE2__) && !defined(__SANITIZE_THREAD__)
  if (AD >= MaxDecodeSpan - 1) {
    auto* at = reinterpret_cast<__m128i*>(&DecodeSpan[AD - (MaxDecodeSpan - 1)]);
    const __m128i spans = _mm_loadu_si128(at);
    // Byte j is the entry 11 - j positions before AD; the bytes past AD are never cleared.
    const __m128i distance =
        _mm_setr_epi8(11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 127, 127, 127, 127);
    static_assert(MaxDecodeSpan == 12);
    const __m128i reads = _mm_cmpgt_epi8(spans, distance);
    if (_mm_movemask_epi8(reads) != 0) _mm_storeu_si128(at, _mm_andnot_si128(reads, spans));
    return;
  }
#endif
  const unsigned first = AD >= MaxDecodeSpan ? AD - MaxDecodeSpan + 1 : 0;
  for (unsigned i = first; i <= AD; ++i)
    if (DecodeSpan[i].load(std::memory_order_relaxed) > AD - i)
      DecodeSpan[i].store(0, std::memory_order_relaxed);
}

void InvalidateAllDecodes() noexcept {
  if (!AnyDecodeCached.exchange(false, std::memory_order_relaxed)) return;
  for (auto& span : DecodeSpan)
    span.store(0, std::memory_order_relaxed);
}

namespace {
// The decode cached for the instruction at start, or null.
inline const TDecoded* CachedDecode(unsigned start) {
  if (start >= CoreSize || !DecodeCacheUsable()) return nullptr;
  return DecodeCached(start) ? &DecodeCache[start] : nullptr;
}
} // namespace

bool ApplyCachedDecode(unsigned start) {
  const TDecoded* d = CachedDecode(start);
  if (d == nullptr) return false;
  return ApplyCached(start, *d);
}

void TFastField::Fail(unsigned A, unsigned B, unsigned AD) {
  AAR = static_cast<uint16_t>(A);
  BAR = static_cast<uint16_t>(B);
  CoreInvalidAddress(AD);
}

namespace {
// The place of each length in FormLengths; the lengths a fetch makes only.
constexpr std::array<uint8_t, 9> LengthPlace = {0, 0, 1, 0, 2, 3, 0, 4, 5};
static_assert([] {
  for (unsigned i = 0; i < FormCount; ++i)
    if (LengthPlace[FormLengths[i]] != i) return false;
  return true;
}());

// The decode of an instruction not cached, while no read is watched: the instruction is decoded
// from its cells at once and cached. Null, with nothing done, for anything out of the common run,
// which the fetch character by character then decides: a failure, a unit address, an index
// register, an instruction too long to keep or too near the end of storage.
const TDecoded* FastDecode(unsigned start) {
  if (start - 1u >= static_cast<unsigned>(CoreSize) - MaxDecodeSpan) return nullptr;
  const uint16_t first = CoreCellRelaxed(start);
  const uint8_t op = first & CellCode;
  if ((first & CellWM) == 0 || op == 0) return nullptr; // op code 0 is not cached (FormOf)
  // The characters after the op code, up to the position that ends the instruction: the next
  // word mark, or for B the blank after a 3-character address, or for CS and SW the 7th.
  uint8_t c[MaxDecodeSpan];
  unsigned end = 1;
  for (;; ++end) {
    if (end == MaxDecodeSpan) return nullptr;
    const uint16_t cell = CoreCellRelaxed(start + end);
    c[end] = cell & CellCode;
    if ((cell & CellWM) != 0) {
      if (end == 3 || end == 6) return nullptr; // an unexpected word mark
      break;
    }
    if ((end == 4 && op == OpB && c[end] == CodeBlank) || (end == 7 && (op == OpCS || op == OpSW)))
      break;
  }
  TDecoded d;
  d.Op = op;
  d.Length = static_cast<uint8_t>(end < 8 ? end : 8);
  d.Next = static_cast<uint8_t>(end);
  d.Flags = FormFlags(op, d.Length);
  // The d-character is the last of the positions 1, 4, 7, 8... inside the instruction.
  if (end >= 2) d.D = c[end <= 4 ? 1 : end <= 7 ? 4 : end - 1];
  // An index register's zone on the tens, or an invalid character (among them the % of a unit
  // address), sends the fetch the long way.
  auto address = [](uint8_t h, uint8_t t, uint8_t u) {
    return (t & ZoneBits) != 0 ? -1 : AddressFieldValue(h, t, u);
  };
  if (end >= 4) {
    const int a = address(c[1], c[2], c[3]);
    if (a < 0) return nullptr;
    d.A = static_cast<uint16_t>(a);
  }
  if (end >= 7) {
    const int b = address(c[4], c[5], c[6]);
    if (b < 0) return nullptr;
    d.B = static_cast<uint16_t>(b);
  }
  const auto form = static_cast<uint16_t>((op * FormCount + LengthPlace[d.Length]) * 2);
  return RememberDecode(start, end + 1, d, form);
}

// The fetch of an instruction not cached, through FastDecode: false, with nothing done, where that
// decodes nothing.
bool FastFetch(unsigned start) {
  const TDecoded* cached = FastDecode(start);
  return cached != nullptr && ApplyCached(start, *cached);
}
} // namespace

void Fetch() {
  InstructionPending = true;
  const unsigned start = IAR;
  if (const TDecoded* d = CachedDecode(start)) {
    if (ApplyCached(start, *d)) return;
  }
  if (DecodeCacheUsable() && FastFetch(start)) return;

  unsigned ad = start;
  InstrAddr = static_cast<uint16_t>(ad);
  InstrLength = 0;
  IOAddress = false;
  uint8_t op = 0, h = 0, t = 0;
  unsigned i = 0;
  unsigned next = ad; // where IAR stands: past the last position read
  TDecoded d;
  bool cacheable = true;
  try {
    for (;; ++i, ++ad) {
      TCoreChar c = CoreReadWM(ad);
      next = ad + 1;
      if (i == 0) {
        if (!c.WM) RaiseProcessCheck("Missing WordMark at ", static_cast<uint16_t>(ad));
        op = c.CH;
        OpCode = op;
        d.Op = op;
        // SAR stores the A register: the fetch hands the previous AAR to BAR, which its
        // 4-character form then keeps.
        if (op == OpSAR) {
          BAR = AAR.Get();
          d.Flags |= BFromA;
        }
        continue;
      }
      if (i == 3 || i == 6) {
        if (c.WM) RaiseProcessCheck("Unexpected WordMark at ", static_cast<uint16_t>(ad));
      } else if (c.WM) {
        break;
      }
      switch (i) {
      case 1:
        h = c.CH;
        DChar = c.CH;
        d.D = c.CH;
        d.Flags |= SetsD;
        break;
      case 2: t = c.CH; break;
      case 3: {
        const TComposed a = Compose(TAddressKind::A, h, t, c.CH);
        AAR = a.Value;
        d.A = a.Base;
        d.IndexA = t & ZoneBits;
        d.Flags |= SetsA;
        if (!KeepsBAR(op)) {
          BAR = a.Value;
          d.Flags |= SetsB | BIsA;
        }
        cacheable = cacheable && !IOAddress;
        break;
      }
      case 4:
        if (op == OpB && c.CH == CodeBlank) goto done; // B 500 followed by a blank: length 4
        h = c.CH;
        DChar = c.CH;
        d.D = c.CH;
        break;
      case 5: t = c.CH; break;
      case 6: {
        const TComposed b = Compose(TAddressKind::B, h, t, c.CH);
        BAR = b.Value;
        d.B = b.Base;
        d.IndexB = t & ZoneBits;
        d.Flags = static_cast<uint8_t>((d.Flags | SetsB) & ~BIsA);
        break;
      }
      default:
        if (op == OpCS || op == OpSW) goto done; // CS and SW end at 7 whatever follows
        DChar = c.CH;
        d.D = c.CH;
        break;
      }
    }
  } catch (...) {
    IAR = static_cast<uint16_t>(next);
    throw;
  }
done:
  InstrLength = static_cast<uint8_t>(i < 8 ? i : 8);
  IAR = static_cast<uint16_t>(ad);
  // The positions read decide the decode: the instruction's own and the one that ended it.
  unsigned span = next - start;
  if (cacheable && span <= MaxDecodeSpan && DecodeCacheUsable()) {
    d.Length = InstrLength;
    d.Next = static_cast<uint8_t>(ad - start);
    if (d.IndexA || d.IndexB) d.Flags |= Indexed;
    RememberDecode(start, span, d);
  }
}

void TraceText(const std::string& text) {
  if (TraceInstructions) PendingTrace += text;
}

void TraceFlush() {
  if (!TraceInstructions || PendingTrace.empty()) return;
  SendTraceLine(PendingTrace);
  PendingTrace.clear();
}

const std::string& BranchSuffix(unsigned length) {
  if (InstrLength == length)
    BranchSuffixText = " and Branch to " + FormatAddress(AAR);
  else
    BranchSuffixText.clear();
  return BranchSuffixText;
}

void ClearPendingTrace() {
  PendingTrace.clear();
  BranchSuffixText.clear();
}

void TraceDecode() {
  std::string line = "I" + FormatAddress(InstrAddr) + " " + BcdToAscii(OpCode) + " " +
                     char('0' + InstrLength) + " ";
  TraceText(line);
  {
    TMuteCoreReadStop mute;
    if (IOAddress)
      TraceUnitAddress();
    else
      OpCodeTable[OpCode].Trace();
  }
  TraceFlush();
}

void ExecuteInstruction() {
  InstructionPending = false;
  if (IOAddress)
    ExecUnitAddress();
  else
    OpCodeTable[OpCode].Execute();
  if (TraceRegisters && TraceInstructions) {
    TraceFlush();
    TraceText("R          AAReg=" + FormatAddress(AAR) + "  BAReg=" + FormatAddress(BAR) +
              "  IAReg=" + FormatAddress(IAR));
  }
  TraceFlush();
}

namespace {
void StopAt(const char* message) {
  SetStop(StopCondition, message);
  SetInstructionTrace(true);
}
} // namespace

TNotice CPURefresh;
TNotice CPUSuspended;

namespace {
// Coalesced: a fast processor must not flood the console's queue.
void PostRefresh() {
  CPURefresh.Raise();
}

// The burst protocol. Activity says what holds the processor: nothing, a burst of the processor
// thread, or an action of another thread that needs the processor stopped (a store into storage,
// say). Only one at a time, so that one thread alone stores into storage while the processor runs.
enum class TActivity { Idle, Burst, Action };
std::mutex BurstLock;
std::condition_variable BurstChanged;
TActivity Activity = TActivity::Idle; // under BurstLock

// An action handed to the running processor, run between two instructions. Under BurstLock;
// WorkPending tells the run loop to look.
struct TQueuedWork {
  const std::function<void()>* Work = nullptr;
  std::exception_ptr Failure;
  bool Done = false;
};
TQueuedWork* Queued = nullptr;
std::atomic<bool> WorkPending{false};

// Processor thread: runs the queued action, if any.
void RunQueuedWork() {
  std::unique_lock guard(BurstLock);
  TQueuedWork* work = Queued;
  if (work == nullptr) return;
  Queued = nullptr;
  WorkPending.store(false, std::memory_order_relaxed);
  guard.unlock();
  try {
    (*work->Work)();
  } catch (...) {
    work->Failure = std::current_exception();
  }
  guard.lock();
  work->Done = true;
  BurstChanged.notify_all();
}

// Processor thread, at the end of a burst: an action queued meanwhile is served, then the
// processor is free.
void EndBurst() {
  RunQueuedWork();
  std::lock_guard guard(BurstLock);
  Activity = TActivity::Idle;
  BurstChanged.notify_all();
}
} // namespace

namespace {
void RunOneBurst();

// Claims the processor for a burst of the given state. Under BurstLock.
bool ClaimBurst(uint8_t state, bool resume) {
  if (state != Running && state != SingleStep) return false;
  if (Activity != TActivity::Idle || CPUThread == nullptr) return false;
  Activity = TActivity::Burst;
  // A Resume's flag left by a burst that a Stop ended before it began must not make a later
  // Start execute the pending instruction.
  ResumeFlag = resume;
  // A step says what it is on the console's status line, as a halt or a stop does, instead of
  // the message of an earlier stop or none. A watch stop during the step replaces it.
  if (state == SingleStep) SetStopMessage("Single Step at");
  State = state;
  return true;
}
} // namespace

bool StartBurst(uint8_t state, bool resume) {
  {
    std::lock_guard guard(BurstLock);
    if (!ClaimBurst(state, resume)) return false;
  }
  CPUThread->Resume();
  return true;
}

bool RunBurstHere(uint8_t state, bool resume) {
  {
    std::lock_guard guard(BurstLock);
    if (!ClaimBurst(state, resume)) return false;
  }
  RunOneBurst();
  return true;
}

std::atomic<bool> SignalStopRequested{false};

void RequestStopFromSignal() {
  static_assert(std::atomic<bool>::is_always_lock_free &&
                std::atomic<uint32_t>::is_always_lock_free);
  SignalStopRequested.store(true, std::memory_order_relaxed);
  // The run loop looks at the request when the settings' count changes.
  SettingsGeneration.fetch_add(1, std::memory_order_release);
}

bool ProcessorBusy() {
  std::lock_guard guard(BurstLock);
  return Activity != TActivity::Idle;
}

bool WaitForProcessor(std::chrono::milliseconds limit) {
  std::unique_lock guard(BurstLock);
  return BurstChanged.wait_for(guard, limit, [] { return Activity == TActivity::Idle; });
}

namespace {
// Marks an action under way; the processor is free again when it ends, also by an exception.
class TActionScope {
public:
  TActionScope() = default;
  TActionScope(const TActionScope&) = delete;
  TActionScope& operator=(const TActionScope&) = delete;
  ~TActionScope() {
    std::lock_guard guard(BurstLock);
    Activity = TActivity::Idle;
    BurstChanged.notify_all();
  }
};
} // namespace

bool WhileProcessorIdle(const std::function<void()>& action) {
  {
    std::lock_guard guard(BurstLock);
    if (Activity != TActivity::Idle) return false;
    Activity = TActivity::Action;
  }
  TActionScope scope;
  action();
  return true;
}

void ThroughProcessor(const std::function<void()>& action) {
  std::unique_lock guard(BurstLock);
  for (;;) {
    if (Activity == TActivity::Idle) {
      Activity = TActivity::Action;
      guard.unlock();
      TActionScope scope;
      action();
      return;
    }
    if (Activity == TActivity::Burst && Queued == nullptr) break;
    BurstChanged.wait(guard);
  }
  TQueuedWork work;
  work.Work = &action;
  Queued = &work;
  WorkPending.store(true, std::memory_order_relaxed);
  // The run loop looks again at its settings when their count changes.
  SettingsGeneration.fetch_add(1, std::memory_order_release);
  BurstChanged.wait(guard, [&] { return work.Done; });
  if (work.Failure) std::rethrow_exception(work.Failure);
}

namespace {
struct TLoopSettings {
  unsigned Size, AddressStop, OpcodeStop;
};

// Runs the fast forms of cached decodes until an instruction has none, a console stop is due or a
// setting has changed; the caller then takes that instruction the long way. Returns the count
// of instructions for the refresh interval. Without Stops, both console stops are off (0): no
// instruction is cached at address 0 or with op code 0.
template <bool Turbo, bool Stops>
unsigned RunFast(const TLoopSettings& s, uint32_t generation, unsigned count) {
  // In locals, so that they stay in host registers across the calls.
  const unsigned size = s.Size, addressStop = s.AddressStop, opcodeStop = s.OpcodeStop;
  // Only a fetch of a unit address sets it, and such a decode is never cached.
  IOAddress = false;
  for (;;) {
    const unsigned start = IAR;
    if (start >= size) break;
    // An instruction stored into since it was cached (a subroutine's exit branch whose address SBR
    // has just set, say) is decoded again at once.
    if (!DecodeCached(start) && FastDecode(start) == nullptr) break;
    const TDecoded& d = DecodeCache[start];
    if constexpr (Stops) {
      if (start == addressStop || d.Op == opcodeStop) break;
    }
    d.Run(start, d);
    if (CachedDecodeRefused) [[unlikely]] {
      CachedDecodeRefused = false;
      break;
    }
    if constexpr (!Turbo) {
      if (++count % RefreshInterval == 0) PostRefresh();
    }
    if (SettingsGeneration.load(std::memory_order_acquire) != generation) break;
  }
  return count;
}
} // namespace

void RunLoop() {
  if (IAR == 0) IAR = 1;
  unsigned count = 0;
  // The state and the settings the common case depends on, read again whenever one has changed.
  uint32_t generation = 0;
  bool known = false, cached = false, fast = false, turbo = false;
  // The loop ended with an instruction fetched and not executed.
  bool fetchedPending = false;
  TLoopSettings settings{};
  for (;;) {
    const uint32_t g = SettingsGeneration.load(std::memory_order_acquire);
    if (!known || g != generation) {
      if (WorkPending.load(std::memory_order_relaxed)) [[unlikely]] {
        RunQueuedWork();
        known = false;
        continue;
      }
      if (SignalStopRequested.load(std::memory_order_relaxed)) [[unlikely]] {
        SignalStopRequested.store(false, std::memory_order_relaxed);
        StopIfRunning();
      }
      if (State != Running) {
        // Between two instructions: the last one ran, none is pending.
        InstructionPending = false;
        break;
      }
      if (ResumeFlag) {
        // The instruction fetched before the stop is executed now.
        ResumeFlag = false;
        if (InstructionPending) {
          ExecuteInstruction();
          if (!Turbo && ++count % RefreshInterval == 0) PostRefresh();
        }
        continue;
      }
      known = true;
      generation = g;
      cached = !TraceInstructions && DecodeCacheUsable();
      fast = cached && FastFormsAllowed();
      turbo = Turbo;
      settings = {CoreSize, AddressStop, OpcodeStop};
    }
    // The common case: cached decodes, tracing off, nothing watched.
    if (fast) {
      const bool stops = settings.AddressStop != 0 || settings.OpcodeStop != 0;
      count = turbo   ? stops ? RunFast<true, true>(settings, generation, count)
                              : RunFast<true, false>(settings, generation, count)
                : stops ? RunFast<false, true>(settings, generation, count)
                      : RunFast<false, false>(settings, generation, count);
      if (SettingsGeneration.load(std::memory_order_acquire) != generation) continue;
    }
    const unsigned start = IAR;
    if (cached && start < settings.Size) {
      const TDecoded& d = DecodeCache[start];
      if (DecodeCached(start) && ApplyCached(start, d)) {
        const unsigned op = d.Op;
        if (start == settings.AddressStop || op == settings.OpcodeStop) [[unlikely]] {
          // The stopped instruction is fetched but not executed.
          InstructionPending = true;
          if (start == settings.AddressStop) StopAt("Address Stop at");
          if (op == settings.OpcodeStop) StopAt("Opcode Stop at");
          if (TraceInstructions) TraceDecode();
          break;
        }
        OpCodeTable[op].Execute();
        if (!turbo && ++count % RefreshInterval == 0) PostRefresh();
        continue;
      }
    }
    Fetch();
    if (InstrAddr == AddressStop) StopAt("Address Stop at");
    if (OpCode == OpcodeStop) StopAt("Opcode Stop at");
    if (TraceInstructions) TraceDecode();
    if (State != Running) {
      fetchedPending = true;
      break;
    }
    ExecuteInstruction();
    if (!Turbo && ++count % RefreshInterval == 0) PostRefresh();
  }
  if (State == SingleStep) {
    // A core-read or core-write stop: the next instruction is shown pending. A stop on a position
    // the fetch itself read leaves the instruction it fetched pending, so that Resume or Step
    // executes it rather than fetching past it.
    const bool traced = fetchedPending && TraceInstructions;
    SetInstructionTrace(true);
    if (!fetchedPending) Fetch();
    if (!traced) TraceDecode();
  }
}

void StepOnce() {
  if (IAR == 0) {
    IAR = 1;
  } else {
    // After a stop that left no instruction pending, the step executes the next one.
    if (!InstructionPending) {
      Fetch();
      TraceDecode();
    }
    ExecuteInstruction();
  }
  Fetch();
  TraceDecode();
}

TCPUThread::~TCPUThread() {
  Stop();
}

namespace {
// One burst on the calling thread, ended as the processor thread ends one: free again, and told.
void RunOneBurst() {
  try {
    switch (State) {
    case Running: RunLoop(); break;
    case SingleStep: StepOnce(); break;
    // A Stop that came between the Start and the burst's first look at the state: the burst
    // ends at once, as it would have at its first check, and a Resume's flag with it.
    case OperatorHalt: ResumeFlag = false; break;
    default: RaiseProcessCheck("State is wrong: " + StateText(State), InstrAddr);
    }
  } catch (const EInstructionCut&) {
    SignalStopRequested.store(false, std::memory_order_relaxed);
    InstructionPending = false;
    TraceFlush();
    SetStop(OperatorHalt, "Operator Halt, instruction cut short at");
  } catch (const E1401Exception& e) {
    // The instruction in progress, or the one being fetched, is abandoned.
    InstructionPending = false;
    TraceFlush();
    const std::string message = e.Message() + std::to_string(e.Address);
    if (dynamic_cast<const EProcessCheck*>(&e) != nullptr)
      SetStop(MachineCheck, message);
    else
      SetStopMessage(message);
  } catch (const std::exception& e) {
    // Not a machine failure but a fault of ours (out of memory, say): stop the machine rather
    // than end the program, and say so.
    InstructionPending = false;
    TraceFlush();
    const std::string message = std::string("Internal error: ") + e.what();
    SetStop(MachineCheck, message);
    TraceErrorLine(message);
  }
  TraceThreadLine("CPU Suspend IAReg=" + std::to_string(IAR) + " State=" + StateText(State));
  // Free before the notice, so that whoever it wakes may start the next burst at once.
  EndBurst();
  CPUSuspended.Raise();
}
} // namespace

void TCPUThread::Execute() {
  TraceThreadLine("CPU Begin");
  while (!Terminated()) {
    RunOneBurst();
    if (!WaitForWake()) break;
    TraceThreadLine("CPU Resume");
  }
  // Ending: an action queued for the processor is served here, so that no thread waits for ever.
  RunQueuedWork();
}

void CreateCPUThread() {
  std::lock_guard guard(BurstLock);
  if (CPUThread == nullptr) CPUThread = new TCPUThread();
}

void WakeCPUThread() {
  if (CPUThread != nullptr) CPUThread->Resume();
}

void DestroyCPUThread() {
  if (CPUThread == nullptr) return;
  uint8_t state = State;
  if (state == Running || state == SingleStep) State = OperatorHalt;
  CPUThread->Stop();
  delete CPUThread;
  {
    std::lock_guard guard(BurstLock);
    CPUThread = nullptr;
    Activity = TActivity::Idle;
    BurstChanged.notify_all();
  }
  ClearPendingTrace();
}
