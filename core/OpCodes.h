#pragma once
// The op-code table: one row per internal code, naming the instruction's execute and trace
// routines. Codes that are no instruction raise the invalid op-code error.
#include "core/Codes.h"
#include "core/Instructions.h"

#include <array>
#include <cstdint>

// The op codes, by mnemonic, from their characters.
inline constexpr uint8_t OpR = CodeOf('1'), OpW = CodeOf('2'), OpWR = CodeOf('3'),
                         OpP = CodeOf('4'), OpRP = CodeOf('5'), OpWP = CodeOf('6'),
                         OpWRP = CodeOf('7'), OpSRF = CodeOf('8'), OpSPF = CodeOf('9');
inline constexpr uint8_t OpMA = CodeOf('#'), OpCS = CodeOf('/'), OpS = CodeOf('S'),
                         OpU = CodeOf('U'), OpBWZ = CodeOf('V'), OpMZ = CodeOf('Y'),
                         OpMCS = CodeOf('Z'), OpSW = CodeOf(','), OpSS = CodeOf('K'),
                         OpLCA = CodeOf('L'), OpMCW = CodeOf('M'), OpNOP = CodeOf('N'),
                         OpSAR = CodeOf('Q'), OpZS = CodeOf('!'), OpA = CodeOf('A'),
                         OpB = CodeOf('B'), OpC = CodeOf('C'), OpMN = CodeOf('D'),
                         OpMCE = CodeOf('E'), OpCC = CodeOf('F'), OpSBR = CodeOf('H'),
                         OpZA = CodeOf('?'), OpH = CodeOf('.'), OpCW = CodeOf('o');
// Optional features: multiply (M) and divide (D), move characters to record mark, branch if bit
// equal.
inline constexpr uint8_t OpM = CodeOf('@'), OpD = CodeOf('%'), OpMCM = CodeOf('P'),
                         OpBBE = CodeOf('W');

struct TOpCode {
  const char* Mnemonic; // empty for an invalid code
  void (*Execute)();
  void (*Trace)(); // appends the instruction's text to the pending trace line
};

inline constexpr TOpCode InvalidOpCode{"", ExecInvalidOpcode, TraceInvalidOpcode};

// Indexed by op code.
inline constexpr std::array<TOpCode, 64> OpCodeTable = [] {
  std::array<TOpCode, 64> t{};
  t.fill(InvalidOpCode);
  t[OpR] = {"R", ExecR, TraceR};
  t[OpW] = {"W", ExecW, TraceW};
  t[OpWR] = {"WR", ExecWR, TraceWR};
  t[OpP] = {"P", ExecP, TraceP};
  t[OpRP] = {"RP", ExecRP, TraceRP};
  t[OpWP] = {"WP", ExecWP, TraceWP};
  t[OpWRP] = {"WRP", ExecWRP, TraceWRP};
  t[OpSRF] = {"SRF", ExecSRF, TraceSRF};
  t[OpSPF] = {"SPF", ExecSPF, TraceSPF};
  t[OpMA] = {"MA", ExecMA, TraceMA};
  t[OpM] = {"", ExecChosenMultiply, TraceChosenMultiply};
  t[OpCS] = {"CS", ExecCS, TraceCS};
  t[OpS] = {"S", ExecS, TraceS};
  t[OpBWZ] = {"BWZ", ExecBWZ, TraceBWZ};
  t[OpBBE] = {"", ExecChosenBBE, TraceChosenBBE};
  t[OpMZ] = {"MZ", ExecMZ, TraceMZ};
  t[OpMCS] = {"MCS", ExecMCS, TraceMCS};
  t[OpSW] = {"SW", ExecSW, TraceSW};
  t[OpD] = {"", ExecChosenDivide, TraceChosenDivide};
  t[OpSS] = {"SS", ExecSS, TraceSS};
  t[OpLCA] = {"LCA", ExecLCA, TraceLCA};
  t[OpMCW] = {"MCW", ExecMCW, TraceMCW};
  t[OpNOP] = {"NOP", ExecNOP, TraceNOP};
  t[OpMCM] = {"", ExecChosenMCM, TraceChosenMCM};
  t[OpSAR] = {"SAR", ExecSAR, TraceSAR};
  t[OpZS] = {"ZS", ExecZS, TraceZS};
  t[OpA] = {"A", ExecA, TraceA};
  t[OpB] = {"B", ExecB, TraceB};
  t[OpC] = {"C", ExecC, TraceC};
  t[OpMN] = {"MN", ExecMN, TraceMN};
  t[OpMCE] = {"MCE", ExecMCE, TraceMCE};
  t[OpCC] = {"CC", ExecCC, TraceCC};
  t[OpSBR] = {"SBR", ExecSBR, TraceSBR};
  t[OpZA] = {"ZA", ExecZA, TraceZA};
  t[OpH] = {"H", ExecH, TraceH};
  t[OpCW] = {"CW", ExecCW, TraceCW};
  return t;
}();

inline constexpr std::array<void (*)(), 64> FastExecuteTable = [] {
  std::array<void (*)(), 64> table{};
  for (unsigned code = 0; code < 64; ++code)
    table[code] = OpCodeTable[code].Execute;
  table[OpA] = ExecAFast;
  table[OpS] = ExecSFast;
  table[OpC] = ExecCFast;
  table[OpMCE] = ExecMCEFast;
  table[OpMCW] = ExecMCWFast;
  table[OpLCA] = ExecLCAFast;
  table[OpMCS] = ExecMCSFast;
  table[OpSAR] = ExecSARFast;
  table[OpSBR] = ExecSBRFast;
  return table;
}();

// The routine for an op code in a form of the given length, while nothing is watched or traced:
// B has one for each kind of branch its length names.
constexpr void (*FastFormRoutine(unsigned op, unsigned length))() {
  if (op == OpB) {
    switch (length) {
    case 4:
    case 7: return ExecBAlways;
    case 1:
    case 8: return ExecBOnCharacter;
    case 5: return ExecBOnIndicator;
    default: break;
    }
  }
  return FastExecuteTable[op];
}
