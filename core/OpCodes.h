#pragma once
// The op-code table: one row per internal code, naming the instruction's execute and trace
// routines. Codes that are no instruction raise the invalid op-code error.
#include "core/Instructions.h"

#include <array>
#include <cstdint>

struct TOpCode {
  const char* Mnemonic; // empty for an invalid code
  void (*Execute)();
  void (*Trace)(); // appends the instruction's text to the pending trace line
};

inline constexpr TOpCode InvalidOpCode{"", ExecInvalidOpcode, TraceInvalidOpcode};

// Indexed by internal code; the comment gives the 1401 character.
inline constexpr TOpCode OpCodeTable[64] = {
    InvalidOpCode,                                 //  0 blank
    {"R", ExecR, TraceR},                          //  1 1
    {"W", ExecW, TraceW},                          //  2 2
    {"WR", ExecWR, TraceWR},                       //  3 3
    {"P", ExecP, TraceP},                          //  4 4
    {"RP", ExecRP, TraceRP},                       //  5 5
    {"WP", ExecWP, TraceWP},                       //  6 6
    {"WRP", ExecWRP, TraceWRP},                    //  7 7
    {"SRF", ExecSRF, TraceSRF},                    //  8 8
    {"SPF", ExecSPF, TraceSPF},                    //  9 9
    InvalidOpCode,                                 // 10 0
    {"MA", ExecMA, TraceMA},                       // 11 #
    {"", ExecChosenMultiply, TraceChosenMultiply}, // 12 @ multiply (multiply-divide)
    InvalidOpCode,                                 // 13 :
    InvalidOpCode,                                 // 14 >
    InvalidOpCode,                                 // 15
    InvalidOpCode,                                 // 16
    {"CS", ExecCS, TraceCS},                       // 17 /
    {"S", ExecS, TraceS},                          // 18 S
    InvalidOpCode,                                 // 19 T
    InvalidOpCode,                                 // 20 U (tape control: unit address only)
    {"BWZ", ExecBWZ, TraceBWZ},                    // 21 V
    {"", ExecChosenBBE, TraceChosenBBE},           // 22 W branch if bit equal (bit-test)
    InvalidOpCode,                                 // 23 X
    {"MZ", ExecMZ, TraceMZ},                       // 24 Y
    {"MCS", ExecMCS, TraceMCS},                    // 25 Z
    InvalidOpCode,                                 // 26 record mark
    {"SW", ExecSW, TraceSW},                       // 27 ,
    {"", ExecChosenDivide, TraceChosenDivide},     // 28 % divide (multiply-divide)
    InvalidOpCode,                                 // 29 =
    InvalidOpCode,                                 // 30 '\'
    InvalidOpCode,                                 // 31
    InvalidOpCode,                                 // 32 -
    InvalidOpCode,                                 // 33 J
    {"SS", ExecSS, TraceSS},                       // 34 K
    {"LCA", ExecLCA, TraceLCA},                    // 35 L
    {"MCW", ExecMCW, TraceMCW},                    // 36 M
    {"NOP", ExecNOP, TraceNOP},                    // 37 N
    InvalidOpCode,                                 // 38 O
    {"", ExecChosenMCM, TraceChosenMCM}, // 39 P move characters to record mark (move-record)
    {"SAR", ExecSAR, TraceSAR},          // 40 Q
    InvalidOpCode,                       // 41 R
    {"ZS", ExecZS, TraceZS},             // 42 !
    InvalidOpCode,                       // 43 $
    InvalidOpCode,                       // 44 *
    InvalidOpCode,                       // 45 )
    InvalidOpCode,                       // 46 ;
    InvalidOpCode,                       // 47 +
    InvalidOpCode,                       // 48 &
    {"A", ExecA, TraceA},                // 49 A
    {"B", ExecB, TraceB},                // 50 B
    {"C", ExecC, TraceC},                // 51 C
    {"MN", ExecMN, TraceMN},             // 52 D
    {"MCE", ExecMCE, TraceMCE},          // 53 E
    {"CC", ExecCC, TraceCC},             // 54 F
    InvalidOpCode,                       // 55 G
    {"SBR", ExecSBR, TraceSBR},          // 56 H
    InvalidOpCode,                       // 57 I
    {"ZA", ExecZA, TraceZA},             // 58 ?
    {"H", ExecH, TraceH},                // 59 .
    {"CW", ExecCW, TraceCW},             // 60 lozenge
    InvalidOpCode,                       // 61 (
    InvalidOpCode,                       // 62 <
    InvalidOpCode,                       // 63 group mark
};

inline constexpr std::array<void (*)(), 64> PlainExecuteTable = [] {
  std::array<void (*)(), 64> table{};
  for (unsigned code = 0; code < 64; ++code)
    table[code] = OpCodeTable[code].Execute;
  table[49] = ExecAPlain;
  table[18] = ExecSPlain;
  table[51] = ExecCPlain;
  table[53] = ExecMCEPlain;
  table[36] = ExecMCWPlain;
  table[35] = ExecLCAPlain;
  table[25] = ExecMCSPlain;
  table[40] = ExecSARPlain;
  table[56] = ExecSBRPlain;
  return table;
}();

// The routine for an op code in a form of the given length, while nothing is watched or traced:
// B has one for each kind of branch its length names.
constexpr void (*PlainFormRoutine(unsigned op, unsigned length))() {
  if (op == 50) {
    switch (length) {
    case 4:
    case 7: return ExecBAlways;
    case 1:
    case 8: return ExecBOnCharacter;
    case 5: return ExecBOnIndicator;
    default: break;
    }
  }
  return PlainExecuteTable[op];
}
