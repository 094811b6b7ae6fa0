#include "core/OpCodes.h"

#include "charsets/IBMChars.h"
#include "core/CPU.h"
#include "core/Exceptions.h"
#include "core/Instructions.h"

namespace {
std::string InvalidOpcodeText() {
  return std::string("Invalid Opcode: \"") + BcdToAscii(OpCode) + "\" ($" + HexByte(OpCode) +
         ") at ";
}

constexpr TOpCode Invalid{"", ExecInvalidOpcode, TraceInvalidOpcode};
} // namespace

void ExecInvalidOpcode() {
  RaiseProcessCheck(InvalidOpcodeText(), InstrAddr);
}
void TraceInvalidOpcode() {
  TraceText(InvalidOpcodeText());
}

// Indexed by internal code; the comment gives the 1401 character.
const TOpCode OpCodeTable[64] = {
    Invalid,                    //  0 blank
    {"R", ExecR, TraceR},       //  1 1
    {"W", ExecW, TraceW},       //  2 2
    {"WR", ExecWR, TraceWR},    //  3 3
    {"P", ExecP, TraceP},       //  4 4
    {"RP", ExecRP, TraceRP},    //  5 5
    {"WP", ExecWP, TraceWP},    //  6 6
    {"WRP", ExecWRP, TraceWRP}, //  7 7
    {"SRF", ExecSRF, TraceSRF}, //  8 8
    {"SPF", ExecSPF, TraceSPF}, //  9 9
    Invalid,                    // 10 0
    {"MA", ExecMA, TraceMA},    // 11 #
    Invalid,                    // 12 @
    Invalid,                    // 13 :
    Invalid,                    // 14 >
    Invalid,                    // 15
    Invalid,                    // 16
    {"CS", ExecCS, TraceCS},    // 17 /
    {"S", ExecS, TraceS},       // 18 S
    Invalid,                    // 19 T
    Invalid,                    // 20 U (tape control: unit address only)
    {"BWZ", ExecBWZ, TraceBWZ}, // 21 V
    Invalid,                    // 22 W
    Invalid,                    // 23 X
    {"MZ", ExecMZ, TraceMZ},    // 24 Y
    {"MCS", ExecMCS, TraceMCS}, // 25 Z
    Invalid,                    // 26 record mark
    {"SW", ExecSW, TraceSW},    // 27 ,
    Invalid,                    // 28 %
    Invalid,                    // 29 =
    Invalid,                    // 30 '\'
    Invalid,                    // 31
    Invalid,                    // 32 -
    Invalid,                    // 33 J
    {"SS", ExecSS, TraceSS},    // 34 K
    {"LCA", ExecLCA, TraceLCA}, // 35 L
    {"MCW", ExecMCW, TraceMCW}, // 36 M
    {"NOP", ExecNOP, TraceNOP}, // 37 N
    Invalid,                    // 38 O
    Invalid,                    // 39 P
    {"SAR", ExecSAR, TraceSAR}, // 40 Q
    Invalid,                    // 41 R
    {"ZS", ExecZS, TraceZS},    // 42 !
    Invalid,                    // 43 $
    Invalid,                    // 44 *
    Invalid,                    // 45 )
    Invalid,                    // 46 ;
    Invalid,                    // 47 +
    Invalid,                    // 48 &
    {"A", ExecA, TraceA},       // 49 A
    {"B", ExecB, TraceB},       // 50 B
    {"C", ExecC, TraceC},       // 51 C
    {"MN", ExecMN, TraceMN},    // 52 D
    {"MCE", ExecMCE, TraceMCE}, // 53 E
    {"CC", ExecCC, TraceCC},    // 54 F
    Invalid,                    // 55 G
    {"SBR", ExecSBR, TraceSBR}, // 56 H
    Invalid,                    // 57 I
    {"ZA", ExecZA, TraceZA},    // 58 ?
    {"H", ExecH, TraceH},       // 59 .
    {"CW", ExecCW, TraceCW},    // 60 lozenge
    Invalid,                    // 61 (
    Invalid,                    // 62 <
    Invalid,                    // 63 group mark
};

const std::array<void (*)(), 64> PlainExecuteTable = [] {
  std::array<void (*)(), 64> table{};
  for (unsigned code = 0; code < 64; ++code)
    table[code] = OpCodeTable[code].Execute;
  table[49] = ExecAPlain;
  table[18] = ExecSPlain;
  table[51] = ExecCPlain;
  table[53] = ExecMCEPlain;
  return table;
}();
