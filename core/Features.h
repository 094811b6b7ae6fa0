#pragma once
// The optional features of the 1401 processor. The base machine has none of them and stays the
// default; each one is switched on alone:
//
//   multiply-divide  @ (multiply) and % (divide)
//   move-record      P: move characters to a record mark or a group mark with a word mark
//   bit-test         W: branch if bit equal
//   last-card        B with d-character A is taken once the last card of the hopper has been read
//                    and sense switch A is on (without it, A tests the switch alone)
//
// An op code of a feature that is off is an invalid op code, exactly as on the base machine. The
// op code's routine is chosen when the features change (SetFeatures), so that the run loop never
// asks: the decode cache and its fast forms reach the feature op codes through one routine pointer
// each, and the base op codes not at all.
//
// The names and the parsing below are header-only, for the assembler, which gates the mnemonics
// of these op codes behind the same names.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

enum TFeature : uint8_t {
  FeatureMultiplyDivide = 1,
  FeatureMoveRecord = 2,
  FeatureBitTest = 4,
  FeatureLastCard = 8,
};
constexpr uint8_t NoFeatures = 0;
constexpr uint8_t AllFeatures = 15;

struct TFeatureInfo {
  TFeature Feature;
  const char* Name;    // on the command line (--features)
  const char* Key;     // in the settings file, section "Features"
  const char* Caption; // of the configuration dialog's check box
};

inline constexpr TFeatureInfo FeatureList[] = {
    {FeatureMultiplyDivide, "multiply-divide", "MultiplyDivide", "Multiply-Divide"},
    {FeatureMoveRecord, "move-record", "MoveRecord", "Move Record"},
    {FeatureBitTest, "bit-test", "BitTest", "Bit Test"},
    {FeatureLastCard, "last-card", "LastCard", "Last-Card Indicator"},
};

// A comma-separated list of feature names, or "all"; an empty list is none. Nothing, with the
// reason in error, for a name that is none of them.
inline std::optional<uint8_t> ParseFeatureList(std::string_view text, std::string& error) {
  if (text == "all") return AllFeatures;
  uint8_t features = NoFeatures;
  while (!text.empty()) {
    const size_t comma = text.find(',');
    const std::string_view name = text.substr(0, comma);
    text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
    if (name.empty()) continue;
    bool known = false;
    for (const TFeatureInfo& f : FeatureList)
      if (name == f.Name) {
        features |= f.Feature;
        known = true;
      }
    if (!known) {
      error = "unknown feature \"" + std::string(name) +
              "\"; the features are multiply-divide, move-record, bit-test, last-card and all";
      return std::nullopt;
    }
  }
  return features;
}

// "multiply-divide,bit-test", or "none".
inline std::string FeatureListText(uint8_t features) {
  std::string text;
  for (const TFeatureInfo& f : FeatureList)
    if (features & f.Feature) text += (text.empty() ? "" : ",") + std::string(f.Name);
  return text.empty() ? "none" : text;
}

// Any thread; the processor takes the change at its next instruction. Storage and the decode cache
// are untouched: a cached decode reaches a feature's op code through the routine chosen here.
void SetFeatures(uint8_t features);
uint8_t Features();
inline bool FeatureOn(TFeature feature) {
  return (Features() & feature) != 0;
}
