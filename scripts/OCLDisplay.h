#pragma once
// What the script display window shows, without the window: the lines DISPLAY and IARCHECK put
// together, the colours, whether Continue is offered, and the option the operator chose.
//
// The script thread builds the lines and the colours here, each change complete before its
// statement goes on; the window (or batch mode) reads a snapshot when Changed tells it to, or when
// it is shown. A lock guards the lines; ChosenOption is a single value read without one.
//
// Colours are platform colour values, $00BBGGRR (red in the low byte). ColourInfoBk stands for the
// system colour of tooltip backgrounds, which has no fixed value.
#include "platform/Notice.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

constexpr uint32_t ColourInfoBk = 0xFF000018;
constexpr uint32_t ColourBlack = 0x000000;
constexpr uint32_t ColourWhite = 0xFFFFFF;
constexpr uint32_t ColourRed = 0x0000FF;
constexpr uint32_t ColourNavy = 0x800000;

// AddLine kinds.
enum TLineKind : int { LineBreak = 0, LineText = 1, LineOption = 2 };

struct TDisplayItem {
  int Kind;
  std::string Text;
  uint32_t Colour; // text colour of a text or option line
  int Tag;         // 0 for text, 1 and up for options; -1 for a line break
};

struct TDisplaySnapshot {
  std::vector<TDisplayItem> Items;
  uint32_t Background = ColourInfoBk;
  bool ContinueVisible = true;
  // The script the window speaks for, and the wait that Continue or an option ends.
  uint64_t Script = 0;
  uint64_t Ticket = 0;
};

class TOCLDisplay {
public:
  // Script thread.
  void ClearLines();
  // Kinds other than 0 to 2 change nothing.
  void AddLine(const std::string& text, int kind);
  void SetBackground(uint32_t colour);
  void SetTextColour(uint32_t colour);
  void SetOptionColour(uint32_t colour);
  void SetContinueVisible(bool visible);
  // The colours of a fresh display: tooltip background, black text, navy options.
  void ResetColours();
  // Set just before the window is shown: whom Continue, an option and Cancel answer.
  void SetOwner(uint64_t script, uint64_t ticket);

  // Any thread.
  TDisplaySnapshot Snapshot() const;
  int OptionCount() const;
  uint32_t TextColour() const;
  uint32_t OptionColour() const;
  // The lines as plain text: a line break ends a line; an option shows its number in brackets.
  std::string PlainText() const;

  // The option line the operator clicked, 0 when none (Continue). Set to 0 by every show or hide.
  std::atomic<int> ChosenOption{0};
  // Raised after every change of the lines or colours.
  TNotice Changed;

private:
  mutable std::mutex Lock;
  TDisplaySnapshot State;
  int Options = 0;
  uint32_t Text = ColourBlack;
  uint32_t Option = ColourNavy;
};
