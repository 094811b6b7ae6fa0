// The statements that steer the script itself: IF, GOTO, CALL, RETURN, EXEC, EXIT, START,
// IARCHECK, DISPLAY and the colours of the display window.
#include "charsets/IBMChars.h"
#include "core/Registers.h"
#include "core/Storage.h"
#include "scripts/OCLDisplay.h"
#include "scripts/OCLScripter.h"
#include "scripts/ScriptHost.h"

#include <charconv>
#include <climits>

// Colours as the platform names them, $00BBGGRR: the sixteen basic colours of HTML, and the light
// and dark grey of the platform's own palette.
const uint32_t KeywordColours[KwWhite - KwBlack + 1] = {
    0x000000,     // BLACK
    0x000080,     // MAROON
    0x008000,     // GREEN
    0x008080,     // OLIVE
    0x800000,     // NAVY
    0x800080,     // PURPLE
    0x808000,     // TEAL
    0x808080,     // GRAY
    0xC0C0C0,     // SILVER
    0x0000FF,     // RED
    0x00FF00,     // LIME
    0x00FFFF,     // YELLOW
    0xFF0000,     // BLUE
    0xFF00FF,     // FUCHSIA
    0xFFFF00,     // AQUA
    0xC0C0C0,     // LTGRAY
    0x808080,     // DKGRAY
    ColourInfoBk, // INFOBK
    0xFFFFFF,     // WHITE
};

namespace {
// A string as a signed 32-bit integer: decimal, or hexadecimal after a leading "$", with an
// optional sign.
bool ToInteger(const std::string& text, int32_t& value) {
  size_t at = 0;
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
  int base = 10;
  if (at < text.size() && text[at] == '$') {
    base = 16;
    ++at;
  }
  if (at >= text.size()) return false;
  int64_t magnitude = 0;
  const char* end = text.data() + text.size();
  auto [last, error] = std::from_chars(text.data() + at, end, magnitude, base);
  if (error != std::errc() || last != end || magnitude < 0) return false;
  const int64_t signedValue = negative ? -magnitude : magnitude;
  if (signedValue < INT32_MIN || signedValue > INT32_MAX) return false;
  value = static_cast<int32_t>(signedValue);
  return true;
}

// Without leading and trailing blanks and control characters.
std::string Trimmed(const std::string& text) {
  size_t first = 0, last = text.size();
  while (first < last && static_cast<unsigned char>(text[first]) <= ' ')
    ++first;
  while (last > first && static_cast<unsigned char>(text[last - 1]) <= ' ')
    --last;
  return text.substr(first, last - first);
}
} // namespace

TScriptHost* TOCLScripter::Host() const {
  return Context != nullptr ? &Context->Host() : nullptr;
}

TOCLDisplay* TOCLScripter::Display() const {
  // A script that is only parsed still collects its DISPLAY lines somewhere.
  thread_local TOCLDisplay scratch;
  return Context != nullptr ? &Context->Display() : &scratch;
}

void TOCLScripter::Wait() {
  SetState(ScriptWaiting);
}

void TOCLScripter::ShowDisplay() {
  Display()->SetOwner(SerialNumber, Ticket);
  Host()->ShowDisplay(true);
}

void TOCLScripter::IfStatement() {
  int32_t left = 0;
  switch (TokenKind) {
  case TkString:
    if (!ToInteger(TokenText, left)) SyntaxError("Invalid numeric value");
    break;
  case KwIareg: left = IAR; break;
  case KwOptnum: left = Display()->ChosenOption.load(); break;
  default: Expected("Variable identifier");
  }
  NextToken();
  if (TokenKind != TkEquals && TokenKind != TkNotEqual) Expected("\"=\" or \"<>\"");
  const bool equals = TokenKind == TkEquals;
  NextToken();
  if (TokenKind != TkNumber) Expected("Value");
  const int32_t right = TokenValue;
  NextToken();
  ExecuteFlag = equals ? left == right : left != right;
  ScriptTrace(ExecuteFlag ? "IF - Condition True" : "IF - Condition False");
}

void TOCLScripter::GotoStatement() {
  if (TokenKind != TkWord) Expected("Label identifier");
  const std::string label = TokenText;
  NextToken();
  if (!Execute()) return;
  ScriptTrace("Goto " + label);
  FindLabel(label);
}

void TOCLScripter::CallStatement() {
  if (TokenKind != TkWord) Expected("Label identifier");
  const std::string label = TokenText;
  NextToken();
  std::string parameter;
  if (TokenKind == TkLeftParen) {
    NextToken();
    if (TokenKind != TkString) SyntaxError("CALL Parameter must be a string literal");
    parameter = StringExpression();
    if (TokenKind != TkRightParen) Expected("\")\"");
    NextToken();
  }
  if (!Execute()) return;
  ScriptTrace("Call " + label + "(" + parameter + ")");
  Params[1] = parameter;
  ReturnPos = TokenStart;
  ReturnLine = TokenLine;
  FindLabel(label);
}

void TOCLScripter::ReturnStatement() {
  if (!Execute()) return;
  ScriptTrace("Return");
  if (ReturnPos == 0) throw EScriptError("No previous CALL", StatementStart);
  Resume(ReturnPos, ReturnLine);
}

void TOCLScripter::ExecStatement() {
  if (TokenKind != TkString && TokenKind != TkWord) Expected("Script file name");
  const std::string file = TokenText;
  NextToken();
  TScriptParams params;
  if (TokenKind == TkLeftParen) {
    NextToken();
    params[0] = file;
    size_t count = 0;
    while (TokenKind != TkRightParen) {
      if (TokenKind == TkComma) {
        NextToken();
        continue;
      }
      if (TokenKind != TkNumber && TokenKind != TkString)
        SyntaxError("Invalid EXEC parameter \"" + TokenText + "\"");
      if (count == params.size() - 1) SyntaxError("Too many parameters on Exec call");
      params[++count] = TokenText;
      NextToken();
    }
    NextToken();
  }
  if (!Execute()) return;
  ScriptTrace("Exec " + file);
  Context->Exec(file, params);
}

void TOCLScripter::ExitStatement() {
  if (!Execute()) return;
  ScriptTrace("Exit");
  Host()->ShowDisplay(false);
  SetState(ScriptEnded);
}

void TOCLScripter::StartStatement() {
  if (!Execute()) return;
  ScriptTrace("Start");
  Wait();
  Context->RequestStart();
}

void TOCLScripter::IarcheckStatement() {
  const int32_t address = NumberValue(CoreSize);
  std::string message;
  if (TokenKind == TkString) {
    message = Trimmed(TokenText);
    NextToken();
  }
  if (!Execute()) return;
  ScriptTrace("IARCheck");
  const unsigned stoppedAt = IAR;
  if (stoppedAt == static_cast<unsigned>(address)) return;
  TOCLDisplay& display = *Display();
  display.SetBackground(ColourRed);
  display.SetTextColour(ColourWhite);
  display.ClearLines();
  display.SetContinueVisible(true);
  display.AddLine(message.empty() ? "Unexpected Error:-" : message, LineText);
  display.AddLine("", LineBreak);
  display.AddLine("The emulator has stopped at address " + FormatAddress(stoppedAt) +
                      ", but a stop at address " + FormatAddress(static_cast<unsigned>(address)) +
                      " was expected.",
                  LineText);
  display.AddLine("", LineBreak);
  Wait();
  ShowDisplay();
}

void TOCLScripter::FlushDisplayLine() {
  if (DisplayLine.empty()) return;
  Display()->AddLine(DisplayLine, LineText);
  DisplayLine.clear();
}

void TOCLScripter::DisplayStatement() {
  TOCLDisplay& display = *Display();
  display.ClearLines();
  DisplayLine.clear();
  display.SetContinueVisible(true);
  for (;;) {
    switch (TokenKind) {
    case TkString: DisplayLine += TokenText; break;
    case KwIareg: DisplayLine += std::to_string(IAR.Get()); break;
    case KwCrlf:
      FlushDisplayLine();
      display.AddLine("", LineBreak);
      break;
    case KwOption:
      FlushDisplayLine();
      NextToken();
      if (TokenKind != TkLeftParen) Expected("\"(\"");
      NextToken();
      if (TokenKind != TkString) Expected("String literal");
      display.AddLine(TokenText, LineOption);
      NextToken();
      if (TokenKind != TkRightParen) Expected("\")\"");
      display.SetContinueVisible(false);
      break;
    default: Expected("Literal string, Variable identifier, \"OPTION\" or \"CRLF\"");
    }
    NextToken();
    if (TokenKind != TkPlus) break;
    NextToken();
  }
  FlushDisplayLine();
  if (!Execute()) return;
  ScriptTrace("Display Wait");
  Wait();
  ShowDisplay();
}

void TOCLScripter::ColourStatement(uint8_t which) {
  uint32_t colour = 0;
  if (TokenKind == TkNumber)
    colour = static_cast<uint32_t>(TokenValue);
  else if (TokenKind >= KwBlack && TokenKind <= KwWhite)
    colour = KeywordColours[TokenKind - KwBlack];
  else
    Expected("Colour constant or value");
  NextToken();
  if (!Execute()) return;
  ScriptTrace("Colour");
  TOCLDisplay& display = *Display();
  if (which == KwBcolour)
    display.SetBackground(colour);
  else if (which == KwTcolour)
    display.SetTextColour(colour);
  else
    display.SetOptionColour(colour);
}
