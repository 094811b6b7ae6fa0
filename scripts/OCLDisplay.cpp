#include "scripts/OCLDisplay.h"

void TOCLDisplay::ClearLines() {
  {
    std::lock_guard guard(Lock);
    State.Items.clear();
    Options = 0;
  }
  Changed.Raise();
}

void TOCLDisplay::AddLine(const std::string& text, int kind) {
  if (kind < LineBreak || kind > LineOption) return;
  {
    std::lock_guard guard(Lock);
    switch (kind) {
    case LineBreak: State.Items.push_back({LineBreak, {}, 0, -1}); break;
    case LineText: State.Items.push_back({LineText, text, Text, 0}); break;
    default: State.Items.push_back({LineOption, text, Option, ++Options}); break;
    }
  }
  Changed.Raise();
}

void TOCLDisplay::SetBackground(uint32_t colour) {
  {
    std::lock_guard guard(Lock);
    State.Background = colour;
  }
  Changed.Raise();
}

void TOCLDisplay::SetTextColour(uint32_t colour) {
  std::lock_guard guard(Lock);
  Text = colour;
}

void TOCLDisplay::SetOptionColour(uint32_t colour) {
  std::lock_guard guard(Lock);
  Option = colour;
}

void TOCLDisplay::SetContinueVisible(bool visible) {
  std::lock_guard guard(Lock);
  State.ContinueVisible = visible;
}

void TOCLDisplay::ResetColours() {
  {
    std::lock_guard guard(Lock);
    State.Background = ColourInfoBk;
    Text = ColourBlack;
    Option = ColourNavy;
  }
  Changed.Raise();
}

void TOCLDisplay::SetOwner(uint64_t script, uint64_t ticket) {
  std::lock_guard guard(Lock);
  State.Script = script;
  State.Ticket = ticket;
}

TDisplaySnapshot TOCLDisplay::Snapshot() const {
  std::lock_guard guard(Lock);
  return State;
}

int TOCLDisplay::OptionCount() const {
  std::lock_guard guard(Lock);
  return Options;
}

uint32_t TOCLDisplay::TextColour() const {
  std::lock_guard guard(Lock);
  return Text;
}

uint32_t TOCLDisplay::OptionColour() const {
  std::lock_guard guard(Lock);
  return Option;
}

std::string TOCLDisplay::PlainText() const {
  std::lock_guard guard(Lock);
  std::string text, line;
  for (const TDisplayItem& item : State.Items) {
    if (item.Kind == LineBreak) {
      text += line + "\n";
      line.clear();
      continue;
    }
    // The window lays labels of one line over each other; here they stand side by side.
    if (!line.empty()) line += ' ';
    line += item.Kind == LineOption ? "[" + std::to_string(item.Tag) + "] " + item.Text : item.Text;
  }
  if (!line.empty()) text += line + "\n";
  return text;
}
